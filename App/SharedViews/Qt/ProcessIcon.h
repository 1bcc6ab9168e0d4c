#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <optional>

namespace quillmere {

// The 16-point icon before a process row: the application's icon, or a lock
// for the row that stands for everything unlisted and a gear for any other
// process. Decoration only: assistive tools skip it.
class ProcessIcon final : public QWidget {
    Q_OBJECT

public:
    ProcessIcon(std::optional<QImage> icon, bool isRemainder, QWidget* parent = nullptr);

    void setIcon(std::optional<QImage> icon, bool isRemainder);

    // Paints the icon into `rect`, for rows that draw their own.
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& icon,
                      bool isRemainder);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> icon_;
    bool isRemainder_;
};

}  // namespace quillmere
