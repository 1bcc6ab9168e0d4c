/*
 * Fills a dashboard tile with the module's label and a short list of processes ranked by CPU, read
 * from the session's process snapshot. The constructor lays out the label and calls refill, which
 * creates the list widget on its first run and only feeds it new rows after that. Each refill also
 * rewrites the tile's accessible name, so speech and rows stay in step.
 */
#include "App/Pages/Qt/ProcessesTileContent.h"

#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Models/ProcessList.h"
#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int processIconPixels = 16;
constexpr int listedProcesses = 5;

}  // namespace

ProcessesTileContent::ProcessesTileContent(DesktopSession& session, Theme::ChartPalette palette,
                                           Theme::Density density, QWidget* parent)
    : QWidget(parent), session_(session) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(density)));
    const DashboardModule module = DashboardModule::processes;
    stack->addWidget(new ModuleLabel(std::string(title(module)), std::string(symbol(module)),
                                     Theme::hue(palette, quillmere::metric(module)), this),
                     0, Qt::AlignLeft);
    // Creates list_, which is null until this first refill, so it has to run before the list goes
    // into the layout.
    refill();
    stack->addWidget(list_);
    stack->addStretch(1);
}

void ProcessesTileContent::refill() {
    const auto& processes = session_.models().processes;
    ProcessList::Identity identity = [processes](const ProcessUsage& usage) {
        return processes->identity(usage);
    };
    const auto list = ProcessList::list(std::string(), session_.processes->value(), identity,
                                        ProcessList::CPU{}, listedProcesses);
    std::vector<std::string> spoken{std::string(title(DashboardModule::processes))};
    for (const auto& row : list.rows) {
        spoken.push_back(row.name + " " + row.value);
    }
    // Made once and then reused, because the layout holds this widget and later refills only hand
    // it new rows.
    if (!list_) {
        list_ = new TopList(list.title, {}, list.placeholderRows, list.showsIcons, list.actionHint,
                            this);
    }
    // The click handler holds the session weakly, so a click after the session has gone does
    // nothing. shared_from_this needs the session to be owned by a shared_ptr already.
    std::weak_ptr<DesktopSession> weak = session_.shared_from_this();
    list_->setList(
        list, [](const std::string& name) { return TopList::themeIcon(name, processIconPixels); },
        [weak](std::int32_t pid) {
            if (const auto live = weak.lock()) {
                live->showProcess(pid);
            }
        });
    AccessibleElement::setName(*this, QString::fromStdString(joinSpoken(spoken)));
}

}  // namespace quillmere
