#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Foundation/ObserverToken.h"

namespace quillmere {

class DesktopSession;
class ModulePage;

// The Network section: Download and Upload as heroes, the chart of both
// rates and the interfaces. Refreshes the interface names each time it comes
// on screen and follows the network frame state, in place.
class NetworkPage final : public QWidget {
    Q_OBJECT

public:
    explicit NetworkPage(DesktopSession& session, QWidget* parent = nullptr);
    ~NetworkPage() override;

    static ModulePage* makePage(const NetworkPageState& state, const ChartSpec& chart,
                                std::int64_t revision, QWidget* parent);
    static void updatePage(ModulePage& page, const NetworkPageState& state, const ChartSpec& chart,
                           std::int64_t revision);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<NetworkPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
