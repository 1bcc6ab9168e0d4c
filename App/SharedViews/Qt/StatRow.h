#pragma once

#include <QFont>
#include <QWidget>

#include <string>

namespace quillmere {

// A label on the left in the secondary colour and its value on the right
// with monospaced digits, in the body font; read as one "label, value".
class StatRow final : public QWidget {
    Q_OBJECT

public:
    StatRow(std::string label, std::string value, QWidget* parent = nullptr);

    void setContent(std::string label, std::string value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string label_;
    std::string value_;
    QFont labelFont_;
    QFont valueFont_;
};

}  // namespace quillmere
