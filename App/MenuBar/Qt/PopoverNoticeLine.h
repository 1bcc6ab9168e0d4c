#pragma once

#include <QFont>
#include <QWidget>

#include <functional>

#include "App/MenuBar/PopoverNotice.h"

namespace quillmere {

// One line about the most relevant active insight, under a popover's header:
// the severity symbol, the headline cut to one line, and a chevron at the
// trailing edge. Clicking anywhere on it opens Insights & Alerts; so do
// Space and Return when Tab reached it, and it then wears the focus ring.
class PopoverNoticeLine final : public QWidget {
    Q_OBJECT

public:
    PopoverNoticeLine(PopoverNotice notice, std::function<void()> action,
                      QWidget* parent = nullptr);

    const PopoverNotice& notice() const { return notice_; }
    // Another insight on the same line.
    void setNotice(PopoverNotice notice);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void describe();

    PopoverNotice notice_;
    std::function<void()> action_;
    QFont font_;
    bool showsRing_ = false;
};

}  // namespace quillmere
