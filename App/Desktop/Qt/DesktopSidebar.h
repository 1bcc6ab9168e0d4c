#pragma once

#include <QListWidget>

#include <functional>
#include <optional>

#include "App/Desktop/DesktopSection.h"

namespace quillmere {

// The sidebar of the desktop window, 200 points wide: the sections in their
// groups, "Modules" and "Activity" as headers that cannot be chosen, each row
// the section's symbol and title ("Power" for the battery section on a
// machine without a battery). Arrow keys move between sections, skipping the
// headers. Choosing a row calls onSelect; a click on empty space, or anything
// else that would leave no row chosen, keeps the current section.
class DesktopSidebar final : public QListWidget {
    Q_OBJECT

public:
    DesktopSidebar(bool hasBattery, QWidget* parent = nullptr);

    // Shows `section` as chosen without calling onSelect.
    void showSelection(DesktopSection section);

    // The row of a section, for tests and keyboard focus.
    QListWidgetItem* itemFor(DesktopSection section) const;

    std::function<void(DesktopSection)> onSelect = [](DesktopSection) {};

protected:
    void changeEvent(QEvent* event) override;

private:
    void selectionChangedByUser();
    void paintIcons();

    DesktopSection current_ = DesktopSection::overview;
    bool updating_ = false;
};

}  // namespace quillmere
