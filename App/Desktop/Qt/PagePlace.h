#pragma once

#include <Qt>

#include <optional>
#include <vector>

class QWidget;

namespace quillmere {

// Where a person is on a page, kept while the page is made anew for another
// density or chart palette: the control with the keyboard and how it came to
// have it, and what they look at (that control when it lies in the scrolled
// part, else the widget under the pointer or in the middle of the view) with
// how far down the view it shows. The new page, made from the same state,
// holds the same tree of widgets; each widget is found again by its place
// in that tree.
class PagePlace {
public:
    // Where `page` stands now; `reason` is how its control took the keyboard.
    static PagePlace of(QWidget& page, Qt::FocusReason reason);

    // Puts `page`, made anew, where the old one stood: laid out at once,
    // scrolled so that what was looked at shows at the same height, and the
    // keyboard on the same control. False when the keyboard was not on the
    // page or its control is not found again.
    bool restore(QWidget& page) const;

private:
    struct Step {
        int index;
        const char* className;
    };
    using Path = std::vector<Step>;

    static Path pathTo(const QWidget& page, const QWidget& widget);
    static QWidget* follow(QWidget& page, const Path& path);

    std::optional<Path> keyboard_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
    std::optional<Path> looked_;
    int lookedTop_ = 0;
};

}  // namespace quillmere
