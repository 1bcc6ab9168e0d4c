/*
 * Turns one history event into a headline and, where the context has the figures, one detail
 * sentence. explain chooses by event kind: lasting events get a time phrase followed by a body,
 * momentary ones a fixed sentence that may be completed from a neighbouring event. Anomalies
 * branch once more on the finding kind read from the payload's tag. The helpers return nothing or
 * an empty clause when a figure is missing, so a sentence gets shorter or another takes its place.
 * Bodies are lower-case fragments without a full stop, because explain puts the phrase before them
 * and the stop after.
 */
#include "Insights/EventExplainer.h"

#include <algorithm>

#include "Core/ByteScale.h"
#include "Core/DisplayValue.h"
#include "Insights/Explainer.h"
#include "Insights/FindingKind.h"

namespace quillmere {

namespace {

using Processes = EventExplainer::Processes;
using Context = EventExplainer::Context;
using TimeText = EventExplainer::TimeText;

std::string percent(double fraction) {
    return DisplayValue::fromFraction(static_cast<float>(fraction)).text();
}
std::string watts(double value) {
    return DisplayValue::fromWatts(value).text();
}
std::string bytes(double value) {
    return DisplayValue::fromBytes(value, ByteScale::binary).text();
}
std::string rpm(double value) {
    return DisplayValue::fromRPM(value).text();
}

// What an event's time phrase says, and whether the event counts as going on.
struct TimePhrase {
    std::string text;
    // Sets the tense of the body that follows: "has been" when true, "was" when false.
    bool ongoing = false;
};

// An event without an end is ongoing only while recording runs. Once recording has stopped nobody
// knows how long it lasted, so it is told in the past tense, up to the stop.
TimePhrase timePhrase(const HistoryEvent& event, const Context& context,
                      const TimeText& timeText) {
    const std::string start = timeText(event.start);
    if (!event.end) {
        if (context.isRecording) {
            return {"Since " + start, true};
        }
        return {"From " + start + " until recording stopped", false};
    }
    const std::string end = timeText(*event.end);
    const double duration = *event.end - event.start;
    // A range is useless when both ends print alike, and clumsy for a short event. One that lasts
    // 45 is therefore told as a duration at its start, even if the two texts differ; one that
    // lasts 60 or more gets "From ... to ..." unless they are equal.
    if (end == start || duration < 60) {
        return {"For " + Explainer::durationText(duration) + " at " + start, false};
    }
    return {"From " + start + " to " + end, false};
}

// --- Detail sentences. ---

std::optional<std::string> topCPUSentence(const Context& context,
                                          const std::optional<std::string>& prefix) {
    // No process list at all gives no sentence, which is what lets firstOf fall back to another
    // one. A list without a busy process is handled differently below.
    if (!context.processes) {
        return std::nullopt;
    }
    std::vector<const ProcessHistoryEntry*> busy;
    for (const auto& entry : context.processes->byCPU) {
        // The same 0.5 is quoted in the sentence for the idle case, so the two must change
        // together.
        if (entry.cpu >= 0.5) {
            busy.push_back(&entry);
        }
    }
    if (busy.empty()) {
        // The prefix also decides what happens when nobody was busy. With one, the sentence is an
        // aside and is dropped; without one, it answers why the event happened, so the absence of
        // a busy process is itself reported.
        if (prefix) {
            return std::nullopt;
        }
        return "No recorded process used more than " + Explainer::shareText(0.5) +
               " CPU on average.";
    }
    std::string text = prefix.value_or("") + busy[0]->name + " used " +
                       Explainer::shareText(busy[0]->cpu) + " CPU on average";
    if (busy.size() > 1) {
        text += ", and " + busy[1]->name + " " + Explainer::shareText(busy[1]->cpu);
    }
    return text + ".";
}

std::optional<std::string> cpuSentence(const Context& context) {
    if (!context.readings.cpu) {
        return std::nullopt;
    }
    const std::string mean = percent(context.readings.cpu->mean);
    const std::string peak = percent(context.readings.cpu->peak);
    std::string text = "CPU averaged " + mean;
    // Compared as printed text, not as numbers, so that a peak slightly above the mean is not
    // repeated as the same figure.
    if (peak != mean) {
        text += ", peaking at " + peak;
    }
    return text + ".";
}

std::optional<std::string> energySentence(const Context& context, const std::string& prefix) {
    if (!context.processes || context.processes->byEnergy.empty()) {
        return std::nullopt;
    }
    const auto& top = context.processes->byEnergy.front();
    // Written as a negation so that a figure that is not a number is turned away as well as one
    // below 0.5.
    if (!(top.watts >= 0.5)) {
        return std::nullopt;
    }
    return prefix + top.name + " used the most energy, " + watts(top.watts) + " on average.";
}

std::optional<std::string> memorySentence(const Context& context) {
    if (!context.processes || context.processes->byMemory.empty()) {
        return std::nullopt;
    }
    const auto& top = context.processes->byMemory.front();
    // A footprint of 0 would read as "up to" nothing, so it gives no sentence.
    if (top.footprint == 0) {
        return std::nullopt;
    }
    return top.name + " used the most memory, up to " +
           bytes(static_cast<double>(top.footprint)) + ".";
}

// Both sentences are already built when this is called; it only picks the first that exists, and
// may itself return nothing.
std::optional<std::string> firstOf(std::optional<std::string> a, std::optional<std::string> b) {
    return a ? a : b;
}

// --- Headline pieces. ---

std::string throttlingBody(bool ongoing, const Context& context) {
    // Serves both the throttling event and the throttling finding, so a change of wording here
    // shows in both.
    std::string text = ongoing ? "the chip has been" : "the chip was";
    text += " throttling to stay cool";
    if (context.readings.thermalPressure) {
        text += ", with thermal pressure up to " + *context.readings.thermalPressure;
    }
    return text;
}

// Starts with its own comma, so callers append it unconditionally and an unknown battery level
// leaves their sentence intact.
std::string batteryClause(const Context& context) {
    if (!context.readings.battery) {
        return "";
    }
    return ", with the battery at " + percent(context.readings.battery->mean);
}

// The first event of the kinds that starts after (or the last that starts
// before) the event; among equal starts the first in list order.
const HistoryEvent* pairedEvent(const HistoryEvent& event, const Context& context,
                                EventKind a, EventKind b, bool later) {
    const HistoryEvent* found = nullptr;
    // The whole list is scanned and the nearest start kept, so the events need not be sorted.
    for (const auto& candidate : context.events) {
        if (candidate.kind != a && candidate.kind != b) {
            continue;
        }
        // The strict comparison rules out the event itself, and any other that starts at the same
        // moment.
        if (later ? !(candidate.start > event.start) : !(candidate.start < event.start)) {
            continue;
        }
        if (!found || (later ? candidate.start < found->start : candidate.start > found->start)) {
            found = &candidate;
        }
    }
    return found;
}

// 0: no throttling alongside; 1: for part of the time; 2: (nearly) all along.
int throttleOverlap(const HistoryEvent& event, const Context& context, bool ongoing) {
    std::vector<const HistoryEvent*> throttles;
    for (const auto& candidate : context.events) {
        if (candidate.kind == EventKind::thermalThrottle && !(candidate == event)) {
            throttles.push_back(&candidate);
        }
    }
    if (ongoing) {
        // An ongoing event has no end to measure against, so only a throttle that is still open
        // counts. One that began and ended during the event gives 0.
        const bool open = std::any_of(throttles.begin(), throttles.end(),
                                      [](const HistoryEvent* t) { return !t->end; });
        return open ? 2 : 0;
    }
    if (!event.end) {
        return 0;
    }
    const double start = event.start;
    const double end = *event.end;
    const double duration = end - start;
    // Too short for a share of its duration to mean much, and at duration 0 the sum below would be
    // 0 whatever happened. The start is tested as a point instead: a throttle from 100 to 110
    // covers an event at 105 and gives 2.
    if (duration < 1) {
        for (const HistoryEvent* t : throttles) {
            if (t->start <= start && start <= t->end.value_or(end)) {
                return 2;
            }
        }
        return 0;
    }
    double covered = 0;
    for (const HistoryEvent* t : throttles) {
        // Each throttle is clipped to the event, and one without an end counts up to the event's
        // end. The outer max turns a throttle that lies wholly outside, whose difference is
        // negative, into 0.
        covered += std::max(0.0, std::min(end, t->end.value_or(end)) - std::max(start, t->start));
    }
    if (covered <= 0) {
        return 0;
    }
    // For an event from 0 to 100, throttles from 5 to 60 and from 60 to 96 cover 55 + 36 = 91,
    // which reaches 90 and gives 2. The first alone covers 55 and gives 1.
    return covered >= 0.9 * duration ? 2 : 1;
}

// A missing name comes back as absent rather than 0, so callers can tell "not recorded" from a
// real zero and choose other words.
std::optional<double> value(const EventPayload& payload, const char* name) {
    const auto& values = payload.values();
    if (auto it = values.find(name); it != values.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::string fanBody(const HistoryEvent& event, const Context& context, bool ongoing) {
    std::string text = ongoing ? "fans have been running" : "fans ran";
    bool wroteUsual = false;
    // The payload is dereferenced unchecked: anomalyBody calls this only after reading the finding
    // kind from that payload, and any new caller must make sure of it too.
    if (auto speed = value(*event.payload, "value")) {
        text += " at " + rpm(*speed);
        // A usual speed below 100 is left out, since "up from a usual" next to nothing would say
        // little.
        if (auto baseline = value(*event.payload, "baseline"); baseline && *baseline >= 100) {
            text += ", up from a usual " + rpm(*baseline);
            wroteUsual = true;
        }
    } else {
        text += " faster than usual";
    }
    switch (throttleOverlap(event, context, ongoing)) {
        case 1:
            text += ", and the chip was throttling for part of that time";
            break;
        case 2:
            // Closes the "up from a usual ..." insertion before the sentence goes on. Without that
            // insertion, "at ... while the chip was throttling" needs no comma.
            if (wroteUsual) {
                text += ",";
            }
            text += " while the chip ";
            text += ongoing ? "is throttling" : "was throttling";
            break;
        default:
            break;
    }
    return text;
}

std::string memoryRange(const EventPayload& payload) {
    auto from = value(payload, "from");
    auto to = value(payload, "to");
    // A range needs both ends. The empty result is also a signal: the leak text adds its rate only
    // after a range.
    if (!from || !to) {
        return "";
    }
    return ": from " + bytes(std::max(*from, 0.0)) + " to " + bytes(std::max(*to, 0.0));
}

struct Body {
    std::string text;
    std::optional<std::string> detail;
};

Body anomalyBody(const HistoryEvent& event, const Context& context, bool ongoing) {
    const std::optional<FindingKind> kind =
        event.payload ? findingKindFromRawValue(event.payload->tag()) : std::nullopt;
    // Covers a missing payload as well as a tag that names no known finding. Past this point the
    // payload is present.
    if (!kind) {
        return {std::string(ongoing ? "Insights has noticed" : "Insights noticed") +
                    " something unusual",
                std::nullopt};
    }
    const EventPayload& payload = *event.payload;
    const auto& readings = context.readings;
    switch (*kind) {
        case FindingKind::cpuAnomaly: {
            std::string text = ongoing ? "CPU has been" : "CPU was";
            const auto baseline = value(payload, "baseline");
            text += baseline ? " well above its usual " + percent(*baseline) : " unusually high";
            // The peak comes from the readings, not from the finding, so it may lie at or below
            // the usual value; "well above its usual" followed by such a peak would contradict
            // itself. Without a usual value, a peak above 0 is enough.
            if (readings.cpu && ((baseline && *baseline < readings.cpu->peak) ||
                                 (!baseline && readings.cpu->peak > 0))) {
                text += ", up to " + percent(readings.cpu->peak);
            }
            return {text, topCPUSentence(context, std::nullopt)};
        }
        case FindingKind::powerAnomaly: {
            std::string text = ongoing ? "your computer has drawn" : "your computer drew";
            const auto baseline = value(payload, "baseline");
            text += baseline ? " far more power than its usual " + watts(*baseline)
                             : " unusually much power";
            if (readings.power && ((baseline && readings.power->peak > *baseline) ||
                                   (!baseline && readings.power->peak > 0))) {
                text += ", up to " + watts(readings.power->peak);
            }
            // Energy explains power best, so CPU use is only the second choice. The braces make an
            // absent prefix, not an empty string, so an idle process list still gets its sentence.
            return {text, firstOf(energySentence(context, ""), topCPUSentence(context, {}))};
        }
        case FindingKind::fanSpinUp:
            // The overall CPU figure appears only when there is no process list, because without a
            // prefix the first sentence exists whenever the list does.
            return {fanBody(event, context, ongoing),
                    firstOf(topCPUSentence(context, std::nullopt), cpuSentence(context))};
        case FindingKind::processMemoryLeak: {
            std::string text = ongoing ? "one process has kept" : "one process kept";
            text += " using more memory";
            const std::string range = memoryRange(payload);
            text += range;
            if (!range.empty()) {
                if (auto slope = value(payload, "slope"); slope && *slope > 0) {
                    // The slope is scaled by 60 to give a rate per minute: 20000 becomes 1200000
                    // bytes. A flat or falling slope is left out, as it would contradict "kept
                    // using more memory".
                    text += ", about " + bytes(*slope * 60) + " per minute";
                }
            }
            return {text, memorySentence(context)};
        }
        case FindingKind::systemMemoryGrowth: {
            std::string text = ongoing ? "memory use has kept" : "memory use kept";
            text += " growing" + memoryRange(payload);
            return {text, memorySentence(context)};
        }
        case FindingKind::memoryPressure:
        case FindingKind::memoryPressureAlert: {
            std::string text = ongoing ? "memory pressure has been" : "memory pressure was";
            auto level = value(payload, "level");
            if (!level) {
                // The figure may be stored under either name, with "level" taking precedence. If
                // neither is there, the wording stays at the milder "elevated".
                level = value(payload, "value");
            }
            text += level && *level >= 2 ? " high" : " elevated";
            return {text, memorySentence(context)};
        }
        case FindingKind::throttling:
            return {throttlingBody(ongoing, context),
                    firstOf(topCPUSentence(context, std::nullopt), cpuSentence(context))};
        case FindingKind::cpuAlert: {
            std::string text = ongoing ? "CPU has stayed" : "CPU stayed";
            const auto threshold = value(payload, "threshold");
            text += threshold ? " above " + percent(*threshold) : " high";
            // Takes the larger of the finding's own value and the recorded peak, with 0 for a
            // missing one. With threshold 0.9, value 0.93 and peak 0.97, the text ends in "up to"
            // the percentage for 0.97.
            const double peak = std::max(value(payload, "value").value_or(0),
                                         readings.cpu ? readings.cpu->peak : 0.0);
            if (threshold && *threshold < peak) {
                text += ", up to " + percent(peak);
            }
            return {text, topCPUSentence(context, std::nullopt)};
        }
        case FindingKind::batteryAlert: {
            std::string text = ongoing ? "the battery has been" : "the battery was";
            const auto threshold = value(payload, "threshold");
            text += threshold ? " below " + percent(*threshold) : " low";
            const auto level = value(payload, "value");
            // The low point is told only when it really lies below the threshold just named, so
            // the two figures cannot disagree.
            if (threshold && level && *level < *threshold) {
                text += ", down to " + percent(*level);
            }
            return {text, energySentence(context, "")};
        }
    }
    return {"", std::nullopt};
}

// Passing this to topCPUSentence does more than add words: it also suppresses the "No recorded
// process" sentence, so an event with no busy process gets no detail.
const std::string aroundThen = "Around then, ";

}  // namespace

// The limits match what the detail sentences use: up to two processes by CPU, and the first by
// energy and by memory. A sentence that names more needs a larger limit here.
EventExplainer::Processes::Processes(const ProcessWindowSummary& summary)
    : byCPU(summary.top(ProcessRanking::cpu, 2)),
      byEnergy(summary.top(ProcessRanking::energy, 1)),
      byMemory(summary.top(ProcessRanking::memory, 1)) {}

EventExplanation EventExplainer::explain(const HistoryEvent& event, const Context& context,
                                         const TimeText& timeText) {
    switch (event.kind) {
        case EventKind::thermalThrottle: {
            // The phrase has to come first, because it settles whether the body speaks of
            // something still going on.
            const TimePhrase phrase = timePhrase(event, context, timeText);
            return {phrase.text + ", " + throttlingBody(phrase.ongoing, context) + ".",
                    firstOf(topCPUSentence(context, std::nullopt), cpuSentence(context))};
        }
        case EventKind::anomaly: {
            const TimePhrase phrase = timePhrase(event, context, timeText);
            Body body = anomalyBody(event, context, phrase.ongoing);
            return {phrase.text + ", " + body.text + ".", std::move(body.detail)};
        }
        case EventKind::sleep: {
            std::string headline = "Your computer went to sleep at " + timeText(event.start);
            // Both kinds are searched so that a missing record is noticed. For sleeps at 100 and
            // 200 and a wake at 300, the sleep at 100 finds the second sleep and claims no wake;
            // the one at 200 finds the wake and reports a duration of 100.
            if (const auto* next =
                    pairedEvent(event, context, EventKind::sleep, EventKind::wake, true);
                next && next->kind == EventKind::wake) {
                headline += " and woke at " + timeText(next->start) + ", " +
                            Explainer::durationText(next->start - event.start) + " later";
            }
            return {headline + ".", topCPUSentence(context, aroundThen)};
        }
        case EventKind::wake: {
            std::string headline = "Your computer woke at " + timeText(event.start);
            // The mirror image: the nearest earlier event must be a sleep. If it is another wake,
            // the sleep in between was not recorded and no duration is given.
            if (const auto* before =
                    pairedEvent(event, context, EventKind::sleep, EventKind::wake, false);
                before && before->kind == EventKind::sleep) {
                headline +=
                    " after sleeping for " + Explainer::durationText(event.start - before->start);
            }
            return {headline + ".", topCPUSentence(context, aroundThen)};
        }
        case EventKind::chargerPlugged:
        case EventKind::chargerUnplugged: {
            const char* how = event.kind == EventKind::chargerPlugged ? "connected" : "disconnected";
            // The level is the mean of the context's battery readings, not a value taken from the
            // event.
            return {std::string("The charger was ") + how + " at " + timeText(event.start) +
                        batteryClause(context) + ".",
                    energySentence(context, aroundThen)};
        }
        case EventKind::recordingPaused: {
            std::string headline = "Recording was turned off at " + timeText(event.start);
            // Looks for either kind, as for sleep: if another pause comes first, the end of this
            // one is unknown and the gap is not stated.
            if (const auto* next = pairedEvent(event, context, EventKind::recordingPaused,
                                               EventKind::recordingResumed, true);
                next && next->kind == EventKind::recordingResumed) {
                headline += " and back on at " + timeText(next->start) +
                            ", so nothing was recorded for " +
                            Explainer::durationText(next->start - event.start);
            }
            return {headline + ".", std::nullopt};
        }
        case EventKind::recordingResumed: {
            std::string headline = "Recording started again at " + timeText(event.start);
            // Only a pause directly before this event, with no other resume between them, gives
            // the length of the break.
            if (const auto* before = pairedEvent(event, context, EventKind::recordingPaused,
                                                 EventKind::recordingResumed, false);
                before && before->kind == EventKind::recordingPaused) {
                headline += " after " + Explainer::durationText(event.start - before->start) + " off";
            }
            return {headline + ".", std::nullopt};
        }
        case EventKind::lowPowerOn:
        case EventKind::lowPowerOff: {
            const char* how = event.kind == EventKind::lowPowerOn ? "on" : "off";
            return {std::string("Low Power Mode was turned ") + how + " at " +
                        timeText(event.start) + batteryClause(context) + ".",
                    energySentence(context, aroundThen)};
        }
    }
    // Reached for a kind that no case above handles, so that even such an event gets a headline
    // with its time.
    return {"Something happened at " + timeText(event.start) + ".", std::nullopt};
}

}  // namespace quillmere
