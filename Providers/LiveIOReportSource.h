#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Providers/IOReportSource.h"
#include "Shims/IOReportSampler.h"

namespace quillmere {

// An IOReport subscription made once with its provider. A subscription that
// cannot be made is never tried again: the source then answers every call
// with its reason. A sample that fails is logged and reported with the same
// reason (never the library's text), and the next call samples again.
//
// Logs, category "apple-silicon": info "IOReport source unavailable: ..."
// when the subscription fails, debug "IOReport sample failed: ..." per
// failed sample.
class LiveIOReportSource final : public IOReportSource {
public:
    LiveIOReportSource(std::string reason, const std::vector<IOReportSelector>& selectors,
                       IOReportSampler::Environment environment = {});
    LiveIOReportSource(std::string reason, const std::vector<IOReportHiddenChannel>& hidden,
                       IOReportSampler::Environment environment = {});

    std::optional<IOReportDelta> sample() override;

    bool hasSampler() const { return sampler_.has_value(); }
    // The sentence reported in MetricError.unavailable whenever this source
    // cannot deliver.
    const std::string& reason() const { return reason_; }

private:
    template <class Channels>
    void subscribe(const Channels& channels, IOReportSampler::Environment environment);

    std::optional<IOReportSampler> sampler_;
    std::string reason_;
};

}  // namespace quillmere
