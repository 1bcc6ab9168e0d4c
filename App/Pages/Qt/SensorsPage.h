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

// The Sensors section: the hottest temperature and the thermal badge, the
// thermal state and fans as key figures, the hottest-temperature chart, then
// the temperatures by group, the fans beside the thermal state. Samples
// nothing: it redraws from the session's sensors frame state on each new
// revision.
class SensorsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SensorsPage(DesktopSession& session, QWidget* parent = nullptr);
    ~SensorsPage() override;

    // The page for a state; `chart` is drawn only while the sample lists
    // temperatures.
    static ModulePage* makePage(const SensorsPageState& state,
                                const std::optional<ChartSpec>& chart, int revision,
                                QWidget* parent);
    // Shows a new state in a page `makePage` made, changing only what differs.
    static void updatePage(ModulePage& page, const SensorsPageState& state,
                           const std::optional<ChartSpec>& chart, int revision);

    ModulePage* page() const { return page_; }

private:
    void rebuild();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<SensorsPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
