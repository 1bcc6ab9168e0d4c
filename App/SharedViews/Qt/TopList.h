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
// runs it when clicked; the list's action hint is its tooltip.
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

    // Refills the list in place with new entries.
    void setRows(std::vector<Row> rows);
    // What the first line says while the list has no entries, in the
    // secondary tone ("Reading processes…"); empty leaves it blank.
    void setEmptyText(std::string text);

private:
    int placeholderRows_;
    std::string emptyText_;
    bool showsIcons_;
    std::string actionHint_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> lines_;
};

}  // namespace quillmere
