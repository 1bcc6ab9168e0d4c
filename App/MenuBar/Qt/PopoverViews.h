#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "App/MenuBar/PopoverEnvironment.h"
#include "App/MenuBar/PopoverHost.h"
#include "App/Models/MenuBarModule.h"
#include "App/Models/ModuleModels.h"

namespace quillmere {

class ModulePopoverView;

// The popover content of each status item, built afresh for each showing.
// `onOpenWindow` opens the desktop window on a module; the popovers hold
// the models they show (shared) for as long as they live.
namespace PopoverViews {

std::unique_ptr<ModulePopoverView> cpu(const ModuleModels& models, PopoverEnvironment environment,
                                       std::function<void()> onOpenWindow);
std::unique_ptr<ModulePopoverView> memory(const ModuleModels& models,
                                          PopoverEnvironment environment,
                                          std::function<void()> onOpenWindow);
std::unique_ptr<ModulePopoverView> network(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow);
std::unique_ptr<ModulePopoverView> battery(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow);
std::unique_ptr<ModulePopoverView> sensors(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow);

// The popover of a module's item.
std::unique_ptr<QWidget> module(MenuBarModule module, const ModuleModels& models,
                                PopoverEnvironment environment,
                                std::function<void(MenuBarModule)> onOpenWindow);
// The compact item's popover.
std::unique_ptr<QWidget> compact(const ModuleModels& models, PopoverEnvironment environment,
                                 std::function<void(MenuBarModule)> onOpenWindow);

}  // namespace PopoverViews

// Popover content as the Qt popover host shows it: one widget tree.
class QtPopoverContent final : public PopoverContent {
public:
    explicit QtPopoverContent(std::unique_ptr<QWidget> widget) : widget_(std::move(widget)) {}
    ~QtPopoverContent() override;

    QWidget* widget() const { return widget_.get(); }
    std::unique_ptr<QWidget> take() { return std::move(widget_); }

private:
    std::unique_ptr<QWidget> widget_;
};

}  // namespace quillmere
