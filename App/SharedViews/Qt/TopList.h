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

    // Refills the list in place with new entries. The focus stays on the
    // entry that holds it while that entry is listed; when it goes, the
    // focus moves to the nearest entry that takes it, else to the list.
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

private:
    void restack();
    void chainControls() const;

    int placeholderRows_;
    std::string emptyText_;
    bool showsIcons_;
    std::string actionHint_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> lines_;  // in the order shown
};

}  // namespace quillmere
