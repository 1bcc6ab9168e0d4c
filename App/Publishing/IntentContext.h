#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "App/Desktop/DesktopSection.h"
#include "App/Publishing/SnapshotSource.h"
#include "App/Recording/InsightsController.h"
#include "Core/Duration.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// The one bridge from the intents to the running app. Intents may arrive
// while the app is still starting; each asks for the context with a
// time-out, and the app publishes one once its services exist.
//
//   IntentContext::current(*main, std::chrono::seconds(5), [](auto context) {
//       if (!context) { /* IntentFailure: not ready */ }
//   });
//
// Process-wide state, main thread only.
class IntentContext {
public:
    // What the intents read of the insights controller.
    struct Insights {
        std::function<std::vector<InsightsController::Insight>()> active;
        std::function<bool()> analyzesInBackground;

        // Reads the controller's active insights and its settings' "Analyze
        // in Background" switch at the time of each call.
        static Insights of(std::shared_ptr<InsightsController> controller);
    };

    std::shared_ptr<SnapshotSource> snapshots;
    std::optional<Insights> insights;          // none without an insights controller
    std::function<void(DesktopSection)> show;  // brings the window forward on a section

    using Waiter = std::function<void(std::shared_ptr<IntentContext>)>;

    // Makes `context` the published one and hands it to every waiting caller.
    static void publish(std::shared_ptr<IntentContext> context);
    // The published context, at once when there is one; otherwise waits for
    // a publication up to `timeout` and then gives none. `done` runs once on
    // `main` (at once, inside the call, when already published).
    static void current(MainExecutor& main, Duration timeout, Waiter done);

    static std::shared_ptr<IntentContext> shared();
    // Forgets the publication and every waiter; tests only.
    static void resetForTesting();
};

}  // namespace quillmere
