#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/PopoverSpec.h"
#include "App/SharedViews/Qt/AccessibleElement.h"

class QVBoxLayout;

namespace quillmere {

// A short ranked list ("Top Processes"): its section label, one row per
// entry (icon, name shortened in the middle, value on the right) and blank
// rows up to `placeholderRows`, so the list keeps its height as entries come
// and go; without entries the first line can say why. A row with an action
// is a button: it runs the action when clicked, or on Return or Space once
// Tab has reached it; the list's action hint is its tooltip.
//
// Each entry keeps its row widget from one refill to the next, found by its
// id, so the keyboard focus, the pointer and assistive tools stay with the
// entry as the ranking changes.
//
// When the entry with the focus leaves the list, the list itself takes the
// focus and keeps its place: a screen reader hears the list's name (an
// untitled list's is the one around it, "Top Processes" on its card), not
// an entry nobody went to, and Tab goes on to the row now in that place,
// Shift+Tab back to the one above it, as if the entry had never been there.
class TopList final : public QWidget, public AccessibleElement::LiveNamed {
    Q_OBJECT

public:
    struct Row {
        std::string id;  // unique within the list
        std::string name;
        std::string value;           // ready to show
        bool isRemainder = false;    // stands for everything not listed
        std::optional<QImage> icon;  // an application's icon
        std::function<void()> action;
    };

    TopList(std::string title, std::vector<Row> rows, int placeholderRows, bool showsIcons,
            std::string actionHint, QWidget* parent = nullptr);

    // Refills the list in place with new entries. The focus stays on the
    // entry that holds it while that entry is listed; when it goes, or no
    // longer takes the focus, the list holds it in the entry's place.
    void setRows(std::vector<Row> rows);
    // What the first line says while the list has no entries, in the
    // secondary tone ("Reading processes…"); empty leaves it blank.
    void setEmptyText(std::string text);

    // An icon by its theme name, none when the theme has none; a caller may
    // keep them.
    using IconOf = std::function<std::optional<QImage>(const std::string& name)>;
    // Told the pid of the process row chosen.
    using OpenProcess = std::function<void(std::int32_t)>;

    // The one conversion of a list's rows (the popovers', the Overview
    // tile's and the pages' process lists): each icon through `icon`, and
    // each process row opening its process through `open` when there is one.
    static std::vector<Row> rowsOf(const std::vector<PopoverSpec::ListRow>& rows,
                                   const IconOf& icon, const OpenProcess& open);
    // Refills the list with the rows of `list` and what it says without
    // them.
    void setList(const PopoverSpec::List& list, const IconOf& icon, const OpenProcess& open);
    // The theme's icon of that name at `pixels`, none when it has none.
    static std::optional<QImage> themeIcon(const std::string& name, int pixels);

    // The rows that Tab reaches, in the order shown.
    std::vector<QWidget*> controls() const;

    const AccessibleElement::LiveName& liveName() const override { return name_; }

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restack();
    void chainControls() const;
    // Takes the focus from the row at `place` whose entry went.
    void holdFocusAt(std::size_t place);
    // The first control outside the list that Tab (Shift+Tab) reaches after
    // (before) the list's rows; none when there is none.
    QWidget* pastTheRows(bool next) const;

    QString title_;
    AccessibleElement::LiveName name_;
    std::size_t heldPlace_ = 0;  // the place the list keeps while it holds the focus
    int placeholderRows_;
    std::string emptyText_;
    bool showsIcons_;
    std::string actionHint_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> lines_;  // in the order shown
};

}  // namespace quillmere
