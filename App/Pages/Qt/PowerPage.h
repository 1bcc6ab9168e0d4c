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

// The battery section: "Battery & Power" on a machine with a battery,
// "Power" without. The power draw (and the battery's charge) as heroes, the
// power chart, then the Power card (breakdown bar, figures, the sampler's
// note, or the feed's reason) beside the Battery card. Samples nothing: it
// redraws from the session's power frame state on each new revision.
class PowerPage final : public QWidget {
    Q_OBJECT

public:
    explicit PowerPage(DesktopSession& session, QWidget* parent = nullptr);
    ~PowerPage() override;

    // The page for a state; `chart` is drawn only while there is a power
    // sample.
    static ModulePage* makePage(const PowerPageState& state, bool hasBattery,
                                const std::optional<ChartSpec>& chart, int revision,
                                QWidget* parent);
    // Shows a new state in a page `makePage` made, changing only what differs.
    static void updatePage(ModulePage& page, const PowerPageState& state, bool hasBattery,
                           const std::optional<ChartSpec>& chart, int revision);

    ModulePage* page() const { return page_; }

private:
    void rebuild();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<PowerPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
