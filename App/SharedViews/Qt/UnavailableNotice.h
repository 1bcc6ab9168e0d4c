#pragma once

#include <QFont>
#include <QWidget>

#include <string>

namespace quillmere {

// Why a module shows no data, in place of its chart and stats: the reason
// after a warning symbol, secondary, centred in at least 72 points of height,
// wrapping when it is long.
class UnavailableNotice final : public QWidget {
    Q_OBJECT

public:
    explicit UnavailableNotice(std::string reason, QWidget* parent = nullptr);

    void setReason(std::string reason);
    const std::string& reason() const { return reason_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(double width) const;

    std::string reason_;
    QFont font_;
};

}  // namespace quillmere
