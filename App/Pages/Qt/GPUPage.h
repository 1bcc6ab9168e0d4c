#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/SiliconPageStates.h"
#include "App/Foundation/ObserverToken.h"

namespace quillmere {

class DesktopSession;
class ModulePage;

// The GPU & Neural Engine section: how busy the GPU is, its frequency
// against its peak (or the driver's utilization when that is all there is),
// thermal limiting, the driver's memory figures and the GPU's power, beside
// the Neural Engine's activity and power. Samples nothing: it redraws from
// the session's GPU frame state on each new revision.
class GPUPage final : public QWidget {
    Q_OBJECT

public:
    explicit GPUPage(DesktopSession& session, QWidget* parent = nullptr);
    ~GPUPage() override;

    static ModulePage* makePage(const GPUPageState& state, const ChartSpec& chart, int revision,
                                QWidget* parent);
    // Shows a new state in a page `makePage` made, changing only what differs.
    static void updatePage(ModulePage& page, const GPUPageState& state, const ChartSpec& chart,
                           int revision);

    ModulePage* page() const { return page_; }

private:
    void rebuild();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<GPUPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
