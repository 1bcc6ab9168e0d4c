#pragma once

#include <optional>
#include <string>

#include <QWidget>

namespace quillmere {

// One block of a page on the card surface (radius 14): a title row when the
// card has a title or an accessory (the title in the headline font, the
// accessory at the trailing end), then the content; padded and spaced by the
// density. The card grows to fill what its row gives it. Assistive tools see
// one group named by the title (empty without one).
class PageCard final : public QWidget {
    Q_OBJECT

public:
    // `content` and `accessory` may be null; the card takes both.
    PageCard(std::optional<std::string> title, QWidget* content, QWidget* accessory = nullptr,
             QWidget* parent = nullptr);

    bool hasTitleRow() const { return hasTitleRow_; }

private:
    bool hasTitleRow_ = false;
};

}  // namespace quillmere
