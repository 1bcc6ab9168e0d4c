#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
