#pragma once

#include <QWidget>

#include <functional>

#include "App/MenuBar/PopoverEnvironment.h"
#include "App/Models/MenuBarModule.h"
#include "App/Models/ModuleModels.h"

class QAbstractButton;
class QVBoxLayout;

namespace quillmere {

class ModulePopoverView;

// The compact item's popover: a "CPU" / "Memory" switch above the popover of
// the chosen module (CPU at first). The footer opens the window on the module
// that is chosen.
class CompactPopoverView final : public QWidget {
    Q_OBJECT

public:
    CompactPopoverView(ModuleModels models, PopoverEnvironment environment,
                       std::function<void(MenuBarModule)> onOpenWindow, QWidget* parent = nullptr);

    MenuBarModule selection() const { return selection_; }
    void select(MenuBarModule module);
    ModulePopoverView* current() const { return current_; }
    QAbstractButton* segment(MenuBarModule module) const;

private:
    ModuleModels models_;
    PopoverEnvironment environment_;
    std::function<void(MenuBarModule)> onOpenWindow_;
    MenuBarModule selection_ = MenuBarModule::cpu;
    QVBoxLayout* stack_ = nullptr;
    QAbstractButton* cpuSegment_ = nullptr;
    QAbstractButton* memorySegment_ = nullptr;
    ModulePopoverView* current_ = nullptr;
};

}  // namespace quillmere
