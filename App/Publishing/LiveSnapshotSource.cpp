/*
 * Passes both kinds of request straight to the shared service, moving the callback and the
 * cancellation along and adding no state or waiting of its own; the shared pointer keeps the
 * service alive for as long as this adapter.
 */
#include "App/Publishing/LiveSnapshotSource.h"

#include <utility>

namespace quillmere {

LiveSnapshotSource::LiveSnapshotSource(std::shared_ptr<LiveSnapshotService> service)
    : service_(std::move(service)) {}

void LiveSnapshotSource::snapshot(const Request& request,
                                  std::function<void(MetricsSnapshot)> done,
                                  WaitCancellation cancellation) {
    service_->snapshot(request, std::move(done), std::move(cancellation));
}

void LiveSnapshotSource::reading(Duration timeout, Duration hold,
                                 std::function<void(ExplainText::Reading)> done,
                                 WaitCancellation cancellation) {
    service_->reading(timeout, hold, std::move(done), std::move(cancellation));
}

}  // namespace quillmere
