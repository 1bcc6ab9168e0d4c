/*
 * Debounces a sampled yes/no condition. Each sample first settles what the silence before it
 * means, then either builds or confirms the condition, or counts towards ending it or dropping the
 * pending run. Samples must come in time order, because every duration is a difference from a
 * stored earlier time, and one call reports at most one transition.
 */
#include "Insights/SustainedCondition.h"

#include "Insights/SampleTime.h"

namespace quillmere {

SustainedCondition::SustainedCondition(double sustain, double clear, double grace,
                                       double maximumGap, double endAfterGap)
    : sustain_(sustain),
      clear_(clear),
      grace_(grace),
      maximumGap_(maximumGap),
      endAfterGap_(endAfterGap) {}

std::optional<SustainedCondition::Transition> SustainedCondition::update(bool condition,
                                                                         double time) {
    if (!SampleTime::advances(lastTime_, time)) {
        return std::nullopt;
    }
    if (lastTime_) {
        const double gap = time - *lastTime_;
        if (gap > maximumGap_) {
            // A pending run does not bridge a silence this long. A condition that is on survives
            // up to endAfterGap_, and a false stretch already begun keeps counting through the
            // silence.
            if (!isOn_) {
                run_ = {};
            } else if (gap > endAfterGap_) {
                // Nothing is known about the silence: the condition counts as
                // over at the last sample before it, and this sample can only
                // start a new run.
                const double lastBeforeSilence = *lastTime_;
                turnOff();
                lastTime_ = time;
                if (condition) {
                    run_.since = time;
                }
                return Transition::ended(lastBeforeSilence);
            }
        }
    }
    lastTime_ = time;

    if (condition) {
        falseSince_.reset();
        // The run keeps its first time, so a bridged interruption counts towards sustain_.
        run_.breakSince.reset();
        if (!run_.since) {
            run_.since = time;
        }
        if (!isOn_ && time - *run_.since >= sustain_) {
            isOn_ = true;
            return Transition::began(*run_.since);
        }
        return std::nullopt;
    }

    if (isOn_) {
        if (!falseSince_) {
            falseSince_ = time;
        }
        if (time - *falseSince_ >= clear_) {
            turnOff();
            return Transition::ended(time);
        }
        return std::nullopt;
    }

    if (!run_.since) {
        return std::nullopt;
    }
    if (!run_.breakSince) {
        run_.breakSince = time;
    }
    // With a grace of 30, false samples at 100 and 130 drop the run; a true one at 120 would have
    // saved it.
    if (time - *run_.breakSince >= grace_) {
        run_ = {};
    }
    return std::nullopt;
}

void SustainedCondition::reset() {
    turnOff();
    lastTime_.reset();
}

void SustainedCondition::turnOff() {
    isOn_ = false;
    run_ = {};
    falseSince_.reset();
}

}  // namespace quillmere
