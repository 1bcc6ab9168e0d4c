#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/FeedState.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Models/ProcessList.h"
#include "Providers/CPUClusterSample.h"
#include "Providers/CoreKind.h"

namespace quillmere {

class DesktopSession;
class ModulePage;

// The CPU section: the CPU summary with User, System, Peak Core and Cores,
// the total/user/system chart with the CPU alert line, the per-core heat
// strip, the clusters beside the busiest processes by CPU. Samples nothing:
// it follows the session's CPU, cluster and process frame states, in place.
class CPUPage final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        CPUPageState cpu;
        FeedState<CPUClusterSample> clusters;
        std::optional<ProcessSnapshot> processes;
        ChartSpec chart;
        std::int64_t revision = 0;
        std::optional<std::vector<CoreKind>> kinds;  // none when the topology is unknown
        ProcessList::Identity identity;
        std::function<void(std::int32_t)> openProcess;
    };

    explicit CPUPage(DesktopSession& session, QWidget* parent = nullptr);
    ~CPUPage() override;

    static ModulePage* makePage(const Inputs& inputs, QWidget* parent);
    static void updatePage(ModulePage& page, const Inputs& inputs);

private:
    Inputs inputs() const;
    void refresh();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<CPUPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
