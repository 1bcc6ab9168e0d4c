#pragma once

#include <functional>

#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/WaitCancellation.h"
#include "Core/Duration.h"
#include "Integration/ExplainText.h"
#include "Integration/MetricsSnapshot.h"

namespace quillmere {

// The live snapshots as the widget writer and the intents use them: the
// requests of LiveSnapshotService behind an interface, so that those callers
// are tested with scripted answers. The app's one implementation forwards to
// its service (LiveSnapshotSource). Both calls complete once, on the main
// thread, and never fail.
class SnapshotSource {
public:
    using Request = LiveSnapshotService::Request;

    virtual ~SnapshotSource() = default;

    virtual void snapshot(const Request& request, std::function<void(MetricsSnapshot)> done,
                          WaitCancellation cancellation = {}) = 0;
    virtual void reading(Duration timeout, Duration hold,
                         std::function<void(ExplainText::Reading)> done,
                         WaitCancellation cancellation = {}) = 0;
};

}  // namespace quillmere
