#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/PopoverSpec.h"

class QVBoxLayout;

namespace quillmere {

// A short ranked list ("Top Processes"): its section label and the list
// itself, one row per entry (icon, name shortened in the middle, value on
// the right) and blank rows up to `placeholderRows`, so the list keeps its
// height as entries come and go; without entries the first line can say
// why. A row with an action runs it when clicked, or on Return or Space;
// the list's action hint is its tooltip.
//
// The list is one stop of Tab, as a list view is, while one of its rows
// has an action: Tab comes to the row with the list's keyboard place (the
// first at first), Up and Down (Home, End) move between the rows, Tab and
// Shift+Tab leave the list. Assistive tools read it as a list and each
// entry as one of its items, so a screen reader can say where the row
// stands ("2 of 5").
//
// Each entry keeps its row widget from one refill to the next, found by its
// id, so the keyboard, the pointer and assistive tools stay with the entry
// as the ranking changes. When the entry with the keyboard leaves, the
// keyboard stays on the list in its place, on the row now there (the last
// one when the list grew shorter; the list itself, read by its name, when
// no entry is left).
class TopList final : public QWidget {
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

    // Refills the list in place with new entries. The keyboard stays on the
    // entry that holds it while that entry is listed; when it goes, on the
    // row now in its place.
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

    // The row Tab reaches, the list's one stop; none while no row has an
    // action or the list is empty.
    std::vector<QWidget*> controls() const;
    // The rows of entries, in the order shown.
    std::vector<QWidget*> entries() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void restack();
    void chainLines() const;
    // Makes `line` (none: no entry is left) the row with the list's keyboard
    // place: the one row Tab reaches.
    void setCurrent(QWidget* line);
    // Up, Down, Home or End pressed on the row `from`; whether it moved.
    bool step(QWidget* from, int key);
    // The row `line` took the keyboard.
    void tookKeyboard(QWidget* line);
    // Whether Tab stops on the list: one of its rows has an action.
    bool takesTab() const;

    QString title_;
    QWidget* element_;            // the list to assistive tools, holding the rows
    QWidget* current_ = nullptr;  // the row with the keyboard place
    int placeholderRows_;
    std::string emptyText_;
    bool showsIcons_;
    std::string actionHint_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> lines_;  // in the order shown
};

}  // namespace quillmere
