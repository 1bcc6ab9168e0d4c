#include "App/Pages/Qt/ProcessesTileContent.h"

#include <QIcon>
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
    std::vector<TopList::Row> rows;
    std::vector<std::string> spoken{std::string(title(DashboardModule::processes))};
    std::weak_ptr<DesktopSession> weak = session_.shared_from_this();
    for (const auto& row : list.rows) {
        TopList::Row out{row.id, row.name, row.value, row.isRemainder, std::nullopt, nullptr};
        if (row.icon) {
            const QIcon icon = QIcon::fromTheme(QString::fromStdString(row.icon->name));
            if (!icon.isNull()) {
                out.icon = icon.pixmap(processIconPixels, processIconPixels).toImage();
            }
        }
        if (row.processID) {
            out.action = [weak, pid = *row.processID] {
                if (const auto live = weak.lock()) {
                    live->showProcess(pid);
                }
            };
        }
        spoken.push_back(row.name + " " + row.value);
        rows.push_back(std::move(out));
    }
    if (list_) {
        list_->setRows(std::move(rows));
    } else {
        list_ = new TopList(list.title, std::move(rows), list.placeholderRows, list.showsIcons,
                            list.actionHint, this);
    }
    list_->setEmptyText(list.emptyText);
    AccessibleElement::setName(*this, QString::fromStdString(joinSpoken(spoken)));
}

}  // namespace quillmere
