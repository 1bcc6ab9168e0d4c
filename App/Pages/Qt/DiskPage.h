#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Desktop/DiskPageState.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Models/ProcessesPageState.h"

class QScrollArea;

namespace quillmere {

class DesktopSession;
class ModulePage;

// The Disk section: header, Read/Write/Free heroes with the operation
// figures, the read/write chart, then the volumes as rings beside the
// busiest processes by disk I/O, the drives (only with two or more), and the
// full volume table. Samples nothing: it redraws from the session's disk and
// process-list frame states whenever either gets a new revision, in place.
class DiskPage final : public QWidget {
    Q_OBJECT

public:
    using IconLookup = std::function<std::optional<QImage>(const ProcessRowID&)>;

    DiskPage(DesktopSession& session, QWidget* parent = nullptr);
    ~DiskPage() override;

    // The page for given states; `chart` is shown unless the sample says the
    // rates cannot be measured.
    static ModulePage* makePage(const DiskPageState& state, const ProcessesPageState& processes,
                                const ChartSpec& chart, std::int64_t revision,
                                const IconLookup& icon, QWidget* parent);
    // Shows new states in a page `makePage` made, changing only what differs.
    static void updatePage(ModulePage& page, const DiskPageState& state,
                           const ProcessesPageState& processes, const ChartSpec& chart,
                           std::int64_t revision, const IconLookup& icon);

    // How many columns of volume rings fit a width: each at least 132 points
    // wide, 16 apart, and at least one.
    static int ringColumns(double width);

private:
    void rebuild();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<DiskPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
