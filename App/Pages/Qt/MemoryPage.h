#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Models/ProcessList.h"

namespace quillmere {

class DesktopSession;
class ModulePage;

// The Memory section: the memory summary with Pressure, App, Compressed and
// Swap Used, the used-memory chart labelled in bytes, the breakdown bar with
// its legend, the pressure with the swap figures beside the busiest
// processes by memory. Follows the memory and process frame states, in place.
class MemoryPage final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        MemoryPageState memory;
        std::optional<ProcessSnapshot> processes;
        ChartSpec chart;
        std::int64_t revision = 0;
        ProcessList::Identity identity;
        std::function<void(std::int32_t)> openProcess;
    };

    explicit MemoryPage(DesktopSession& session, QWidget* parent = nullptr);
    ~MemoryPage() override;

    static ModulePage* makePage(const Inputs& inputs, QWidget* parent);
    static void updatePage(ModulePage& page, const Inputs& inputs);

private:
    void refresh();

    DesktopSession& session_;
    ModulePage* page_ = nullptr;
    std::shared_ptr<MemoryPage*> self_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
