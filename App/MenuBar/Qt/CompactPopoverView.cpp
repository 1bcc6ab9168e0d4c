/*
 * Builds a two-button switch with the chosen module's popover under it, and swaps that popover
 * when the choice changes. Clicks and direct calls both end in select(), which updates the
 * selection, the checked button and the view together. One module view exists in the layout at a
 * time; it is rebuilt on each switch from the stored models and environment.
 */
#include "App/MenuBar/Qt/CompactPopoverView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/ModulePopoverView.h"
#include "App/MenuBar/Qt/PopoverViews.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

CompactPopoverView::CompactPopoverView(ModuleModels models, PopoverEnvironment environment,
                                       std::function<void(MenuBarModule)> onOpenWindow,
                                       QWidget* parent)
    : QWidget(parent),
      models_(std::move(models)),
      environment_(std::move(environment)),
      onOpenWindow_(std::move(onOpenWindow)) {
    setViewEnvironment(*this, environment_.view);
    setFixedWidth(static_cast<int>(Theme::Layout::popoverWidth));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    // Ties the widget's size to the layout's size hint, so the height follows whichever module
    // view is shown.
    stack_->setSizeConstraint(QLayout::SetFixedSize);

    // A segmented control: two joined, exclusive buttons.
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("modulePicker"));
    picker->setAccessibleName(QStringLiteral("Module"));
    auto* row = new QHBoxLayout(picker);
    const int padding = static_cast<int>(Theme::Space::l);
    row->setContentsMargins(padding, padding, padding, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    auto makeSegment = [&](const char* title, MenuBarModule module) {
        auto* button = new QPushButton(QString::fromUtf8(title));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        row->addWidget(button);
        // The exclusive group also emits toggled(false) for the button that loses the check; only
        // the newly checked one may select.
        connect(button, &QPushButton::toggled, this, [this, module](bool on) {
            if (on) {
                select(module);
            }
        });
        return button;
    };
    cpuSegment_ = makeSegment("CPU", MenuBarModule::cpu);
    memorySegment_ = makeSegment("Memory", MenuBarModule::memory);
    stack_->addWidget(picker);
    // Checking the button already runs select() through toggled, which builds the first view. The
    // call after it then finds that view and returns.
    cpuSegment_->setChecked(true);
    select(MenuBarModule::cpu);
}

QAbstractButton* CompactPopoverView::segment(MenuBarModule module) const {
    return module == MenuBarModule::memory ? memorySegment_ : cpuSegment_;
}

void CompactPopoverView::select(MenuBarModule module) {
    // Any module other than memory counts as CPU, matching segment().
    if (module != MenuBarModule::memory) {
        module = MenuBarModule::cpu;
    }
    // Also ends the nested call that setChecked() below causes through toggled. That works because
    // selection_ is set before the button is checked.
    if (current_ && module == selection_) {
        return;
    }
    selection_ = module;
    if (!segment(module)->isChecked()) {
        segment(module)->setChecked(true);
    }
    std::function<void()> open = [onOpenWindow = onOpenWindow_, module] {
        if (onOpenWindow) {
            onOpenWindow(module);
        }
    };
    auto view = module == MenuBarModule::memory
                    ? PopoverViews::memory(models_, environment_, std::move(open))
                    : PopoverViews::cpu(models_, environment_, std::move(open));
    // Removing a widget from a layout neither hides nor deletes it. Hiding stops the old view from
    // showing over the new one until the event loop deletes it.
    if (current_) {
        stack_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = view.release();
    stack_->addWidget(current_);
}

}  // namespace quillmere
