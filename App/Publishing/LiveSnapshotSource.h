#pragma once

#include <memory>

#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/SnapshotSource.h"

namespace quillmere {

// The app's snapshot source: its one LiveSnapshotService, so the widget
// writer, the endpoint and the intents share holds.
class LiveSnapshotSource final : public SnapshotSource {
public:
    explicit LiveSnapshotSource(std::shared_ptr<LiveSnapshotService> service);

    void snapshot(const Request& request, std::function<void(MetricsSnapshot)> done,
                  WaitCancellation cancellation) override;
    void reading(Duration timeout, Duration hold, std::function<void(ExplainText::Reading)> done,
                 WaitCancellation cancellation) override;

    const std::shared_ptr<LiveSnapshotService>& service() const { return service_; }

private:
    std::shared_ptr<LiveSnapshotService> service_;
};

}  // namespace quillmere
