/*
 * Turns a finding and the readings of one moment into English: a headline, detail sentences and
 * the processes to blame. `Explainer::explain` picks the text by the kind of evidence and hands
 * over to a `Teller`, whose methods combine that evidence with the context. Shared helpers decide
 * whether a process, a power component or the load outside the listed processes is big enough to
 * name, and which of them takes the blame. Numbers go through small formatting functions that
 * bound odd inputs before converting them. Nothing is kept here between calls.
 */
#include "Insights/Explainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>

#include "Core/ByteScale.h"
#include "Core/DisplayValue.h"
#include "Core/UnlistedCPU.h"
#include "Platform/CountText.h"

namespace quillmere {
namespace {

// The largest whole count a double holds exactly. Counts of minutes and
// percents are capped here before they become integers, so a huge or
// infinite input prints a long number instead of overflowing the conversion.
constexpr double largestWholeCount = 9007199254740992.0;  // 2^53

// A running busy period counts in the texts once it has lasted this long.
constexpr double busyTextAfter = 60;
// From this share of one core a culprit or the unreadable load is named.
constexpr double namedShare = 0.5;
// From this share the unreadable load is worth a sentence of its own.
constexpr double wholeCore = 1;
// A power component is named for the fans from this many watts.
constexpr double fanComponentWatts = 5;
// A process is named for its energy from this many watts.
constexpr double namedWatts = 0.5;

// Joins the pieces into one text with a single allocation. Process names
// are among the pieces: they are copied as they are, never interpreted.
std::string concat(std::initializer_list<std::string_view> pieces) {
    // The pieces are views, so callers may pass temporary strings straight into the braces: those
    // live until the calling expression ends, and by then their characters have been copied into
    // the result.
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

// A whole count followed by its unit ("42%").
std::string countWithUnit(std::int64_t count, std::string_view unit) {
    // The longest 64-bit integer takes 20 characters with its sign, so `to_chars` cannot run out
    // of room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    std::string text;
    text.reserve(static_cast<std::size_t>(end - digits) + unit.size());
    text.append(digits, end).append(unit);
    return text;
}

// A rounded, non-negative count as an integer; huge and infinite counts stop
// at `largestWholeCount`, so the conversion is always defined.
std::int64_t wholeCount(double rounded) {
    // `std::min` hands a NaN first argument back unchanged, so callers must rule NaN out
    // beforehand: `durationText` does it with its comparison, the share texts with
    // `showsAsPercent`.
    return static_cast<std::int64_t>(std::min(rounded, largestWholeCount));
}

// A share that is not a number, or is infinitely large, has no percent to
// show: it reads as the dash of every other unknown number. Minus infinity is
// below 0 and shows as 0% like any negative share.
bool showsAsPercent(double share) {
    return !std::isnan(share) && share != std::numeric_limits<double>::infinity();
}

std::string percentText(double fraction) {
    // The display clamps the fraction to 0...1 anyway; bounding it first keeps
    // the conversion to float defined for any input. NaN stays NaN.
    return DisplayValue::fromFraction(static_cast<float>(std::clamp(fraction, -1.0, 2.0))).text();
}

// A negative size reads as zero bytes. NaN fails the comparison and goes on to the display value
// as it is.
std::string bytesText(double bytes) {
    return DisplayValue::fromBytes(bytes < 0 ? 0.0 : bytes, ByteScale::binary).text();
}

std::string wattsText(double watts) {
    return DisplayValue::fromWatts(watts).text();
}

std::string megahertzText(double megahertz) {
    return DisplayValue::fromMegahertz(megahertz).text();
}

std::string rpmText(double rpm) {
    return DisplayValue::fromRPM(rpm).text();
}

// `name` is a view without an owner. `largestComponent` fills it from string literals, which last
// for the whole program; a view of a temporary string would dangle.
struct Component {
    std::string_view name;
    double watts;
};

// The texts of one moment. Every piece reads only the context it is bound to.
class Teller {
public:
    // Keeps a reference, not a copy, so the context must outlive the teller. The culprit pointers
    // handed out by `busiest` and `hungriest` point into the context's lists and depend on the
    // same rule.
    explicit Teller(const ExplanationContext& context) : c_(context) {}

    Explanation fans(const AnomalyDetector::Evidence& evidence) const;
    Explanation power(const AnomalyDetector::Evidence& evidence) const;
    Explanation cpu(const AnomalyDetector::Evidence& evidence) const;
    Explanation systemMemory(const LeakTrendDetector::Evidence& evidence) const;
    Explanation processMemory(const LeakTrendDetector::Evidence& evidence, std::string_view name,
                              const std::optional<ProcessKey>& process) const;
    Explanation memoryPressure(MemoryPressureLevel level) const;
    Explanation throttling(const ThrottleAnalyzer::Evidence& evidence) const;
    Explanation cpuAlert(const AlertRule& rule, double start) const;
    Explanation battery(double charge) const;

private:
    // How long a period that began at `since` has lasted, when that is long
    // enough to be told.
    std::optional<double> toldDuration(const std::optional<double>& since) const {
        // Without a known beginning the callers fall back to a wording in the present tense that
        // gives no duration.
        if (!since) {
            return std::nullopt;
        }
        const double duration = c_.now - *since;
        // Written as a negated comparison so that a NaN duration is rejected too. With `now` at
        // 500, a period begun at 450 is left out (50 s) and one begun at 440 is told (60 s), so a
        // told duration reads as at least "1 minute".
        if (!(duration >= busyTextAfter)) {
            return std::nullopt;
        }
        return duration;
    }

    std::string unlisted() const {
        return UnlistedCPU::place(c_.hidesProcesses, c_.endedPerMinute);
    }

    bool manyEnded() const { return UnlistedCPU::manyEnded(c_.endedPerMinute); }

    // A complete sentence for the details. A load of 1.26 cores that has been busy for 300 seconds
    // gives "For 5 minutes, about 130% CPU has been in" and then the place; without a told
    // duration it opens with "About 130% CPU is in".
    std::string unreadableSentence() const {
        const std::string share = Explainer::roundedShareText(c_.unreadableCPU);
        if (const auto duration = toldDuration(c_.unreadableBusySince)) {
            return concat({"For ", Explainer::durationText(*duration), ", about ", share,
                           " CPU has been in ", unlisted(), "."});
        }
        return concat({"About ", share, " CPU is in ", unlisted(), "."});
    }

    // The same facts as `unreadableSentence`, but in lower case and without a full stop, because
    // `fans` sets it after "while" in the middle of its headline.
    std::string unreadableClause() const {
        const std::string share = Explainer::roundedShareText(c_.unreadableCPU);
        if (const auto duration = toldDuration(c_.unreadableBusySince)) {
            return concat({"work outside the listed processes has used about ", share, " CPU for ",
                           Explainer::durationText(*duration)});
        }
        return concat({"work outside the listed processes uses about ", share, " CPU"});
    }

    // Has no full stop: `fans` continues the headline after it, and `addCPUCulpritDetails` adds
    // the stop itself. The share is exact to the percent here, while the unreadable load is
    // rounded to tens and marked "about".
    std::string culpritClause(const Culprit& culprit) const {
        const std::string share = Explainer::shareText(culprit.cpu);
        if (const auto duration = toldDuration(culprit.busySince)) {
            return concat({culprit.name, " has used ", share, " CPU for ",
                           Explainer::durationText(*duration)});
        }
        return concat({culprit.name, " is using ", share, " CPU"});
    }

    // Used once the unreadable load has been named as the larger one. The opening words limit the
    // claim to readable processes, so the two sentences don't contradict each other.
    static std::string mostReadableSentence(const Culprit& culprit) {
        return concat({"Of the processes Quillmere can read, ", culprit.name, " uses the most (",
                       Explainer::shareText(culprit.cpu), ")."});
    }

    // The CPU that readable processes account for, estimated as generously
    // as the context allows.
    double readableCPU(double share) const {
        // Takes the largest of three estimates: the share passed in, the sum of the listed
        // processes, and the machine's load less the unreadable part. With a share of 0.6, a list
        // adding up to 0.9, a machine at 3.0 and 1.8 unreadable, the last one wins with 1.2.
        double readable = share;
        double sum = 0;
        for (const Culprit& culprit : c_.topCPU) {
            sum += culprit.cpu;
        }
        if (sum > readable) {
            readable = sum;
        }
        // This estimate also covers readable processes too small to be in the short top list. A
        // high estimate makes it harder to blame the unreadable load, so many small processes
        // together can outweigh it.
        if (c_.machineCPU && *c_.machineCPU - c_.unreadableCPU > readable) {
            readable = *c_.machineCPU - c_.unreadableCPU;
        }
        return readable;
    }

    // Is the unreadable load both worth naming and larger than what readable
    // processes account for?
    bool unreadableDominates(double threshold, double readableShare) const {
        // The second comparison is strict, so on a tie the readable processes are named first.
        // Both sides are in cores, as is `threshold`.
        return c_.unreadableCPU >= threshold && readableCPU(readableShare) < c_.unreadableCPU;
    }

    // The busiest process when it is busy enough to be named.
    const Culprit* busiest() const {
        // Looking at the front is enough because the context lists the biggest first. The negated
        // comparison also turns away a NaN share, and the null result means that no process
        // deserves to be named.
        if (c_.topCPU.empty() || !(c_.topCPU.front().cpu >= namedShare)) {
            return nullptr;
        }
        return &c_.topCPU.front();
    }

    // The process with the most power when it draws enough to be named.
    const Culprit* hungriest() const {
        // The checks run in this order for a reason: the list must have an entry before `front` is
        // read, and the entry must have a watt figure before it is dereferenced.
        if (c_.topWatts.empty() || !c_.topWatts.front().watts ||
            !(*c_.topWatts.front().watts >= namedWatts)) {
            return nullptr;
        }
        return &c_.topWatts.front();
    }

    // Empty when there is no power reading or when none of the parts has a usable figure. No
    // minimum applies here; `fans` sets its own, and `power` names the part whatever it draws.
    std::optional<Component> largestComponent() const {
        if (!c_.power) {
            return std::nullopt;
        }
        std::optional<Component> largest;
        const auto consider = [&largest](std::string_view name,
                                         const std::optional<double>& watts) {
            // A NaN figure says nothing about which part draws the most.
            if (!watts || std::isnan(*watts)) {
                return;
            }
            // Only a strictly larger figure replaces the one held, so on a tie the part considered
            // first stays: CPU, then GPU, then Neural Engine.
            if (!largest || *watts > largest->watts) {
                largest = Component{name, *watts};
            }
        };
        consider("CPU", c_.power->cpu);
        consider("GPU", c_.power->gpu);
        consider("Neural Engine", c_.power->neuralEngine);
        return largest;
    }

    static std::string mostMemorySentence(const Culprit& culprit) {
        return concat(
            {culprit.name, " uses the most memory (", bytesText(culprit.footprint), ")."});
    }

    // Reads `watts` without a check, so pass only a culprit that has the figure. `hungriest`
    // guarantees that for the processes it returns.
    static std::string mostEnergySentence(const Culprit& culprit) {
        return concat({culprit.name, " uses the most energy (", wattsText(*culprit.watts), ")."});
    }

    void addCPUCulpritDetails(Explanation& into) const;
    void addBusiestDetails(Explanation& into) const;

    const ExplanationContext& c_;
};

// Adds at most one process, in contrast to the two of `addBusiestDetails`. The bigger load is told
// first: the unreadable one if it dominates, otherwise the busiest process.
void Teller::addCPUCulpritDetails(Explanation& into) const {
    const Culprit* top = busiest();
    if (unreadableDominates(namedShare, top ? top->cpu : 0)) {
        into.details.push_back(unreadableSentence());
        if (top) {
            // The process stays in `culprits` even when the unreadable load is larger, since it is
            // the biggest one that can be pointed to by name.
            into.details.push_back(mostReadableSentence(*top));
            into.culprits.push_back(*top);
        }
        return;
    }
    if (!top) {
        return;
    }
    std::string sentence = culpritClause(*top);
    sentence += '.';
    into.details.push_back(std::move(sentence));
    // Here the unreadable load does not dominate, so it needs a full core to earn a second
    // sentence. At 0.7 it is left out; at 1.2 it follows the culprit.
    if (c_.unreadableCPU >= wholeCore) {
        into.details.push_back(unreadableSentence());
    }
    into.culprits.push_back(*top);
}

// Names up to two processes of at least half a core each. When there is neither such a process nor
// enough unreadable load, it adds nothing and the headline stands alone.
void Teller::addBusiestDetails(Explanation& into) const {
    constexpr std::size_t mostNamed = 2;
    // Pointers into the context avoid copying culprits before it is clear which branch will use
    // them. Only the first `count` entries are set.
    const Culprit* busy[mostNamed] = {};
    std::size_t count = 0;
    double sum = 0;
    for (const Culprit& culprit : c_.topCPU) {
        if (count == mostNamed) {
            break;
        }
        if (culprit.cpu >= namedShare) {
            busy[count++] = &culprit;
            sum += culprit.cpu;
        }
    }

    if (unreadableDominates(namedShare, sum)) {
        into.details.push_back(unreadableSentence());
        if (count > 0) {
            into.details.push_back(mostReadableSentence(*busy[0]));
            into.culprits.push_back(*busy[0]);
        }
        return;
    }
    // From here on at least one process is named, which the later reads of `busy[0]` rely on.
    if (count == 0) {
        if (c_.unreadableCPU >= wholeCore) {
            into.details.push_back(unreadableSentence());
        }
        return;
    }

    std::string_view start;
    // "Most" needs the named processes to make up half the machine's load or more. With the
    // machine at 3.0 cores, 1.0 and 0.6 add up to 1.6, which passes the limit of 1.5. If the
    // machine's load is unknown, the wording claims only that they are the busiest.
    if (c_.machineCPU && sum >= *c_.machineCPU / 2) {
        start = "Most of it comes from ";
    } else {
        start = count == 1 ? "The busiest is " : "The busiest are ";
    }
    // Room for the names, and for each a share of a few digits and the
    // separators around it.
    constexpr std::size_t perCulprit = sizeof " and  (1000%)";
    std::string sentence;
    // The reserved size is an estimate to save allocations, not a limit: a longer share text just
    // makes the string grow. `busy[1]` may be read only when two processes were found, as it is
    // null otherwise.
    sentence.reserve(start.size() + 1 + count * perCulprit + busy[0]->name.size() +
                     (count > 1 ? busy[1]->name.size() : 0));
    sentence.append(start);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            sentence.append(" and ");
        }
        sentence.append(busy[i]->name).append(" (").append(Explainer::shareText(busy[i]->cpu));
        sentence.append(")");
    }
    sentence.append(".");
    into.details.push_back(std::move(sentence));
    if (c_.unreadableCPU >= wholeCore) {
        into.details.push_back(unreadableSentence());
    }
    // Keeps the culprits in the order in which the sentence names them.
    into.culprits.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        into.culprits.push_back(*busy[i]);
    }
}

// Looks for a cause in falling order of preference: a dominant unreadable load, the busiest
// process, the power component that draws the most, and finally no cause at all. The first that
// fits shapes the headline.
Explanation Teller::fans(const AnomalyDetector::Evidence& evidence) const {
    Explanation out;
    // The current reading is preferred, and the value that raised the finding stands in when the
    // context has none. `power` and `cpu` do the same with their figures.
    const std::string rpm = rpmText(c_.fanRPM.value_or(evidence.value));
    const bool throttled = c_.throttleState == ThrottleAnalyzer::State::throttling;
    const Culprit* top = busiest();

    // The threshold is a whole core, not the half core used for details, because this branch puts
    // the unreadable load into the headline as what accompanies the fan speed.
    if (unreadableDominates(wholeCore, top ? top->cpu : 0)) {
        out.headline = concat({"Fans are at ", rpm, " while ", unreadableClause(),
                               throttled ? ", and the chip is throttling" : "", "."});
        out.details.emplace_back(
            c_.hidesProcesses
                ? "That includes the kernel's own work and processes hidden from Quillmere; "
                  "Quillmere can't tell them apart."
                : "That includes the kernel's own work, which Quillmere can't split by process.");
        if (manyEnded()) {
            out.details.emplace_back("Part of it may be processes that ended between readings.");
        }
        if (top) {
            out.details.push_back(mostReadableSentence(*top));
            out.culprits.push_back(*top);
        }
        return out;
    }

    if (top) {
        // "Because" appears only where a process or a component is named. The unreadable load gets
        // the weaker "while", as it can't be pinned to one source.
        out.headline = concat({"Fans are at ", rpm, " because ", culpritClause(*top),
                               throttled ? " and the chip is throttling" : "", "."});
        if (c_.unreadableCPU >= wholeCore) {
            out.details.push_back(unreadableSentence());
        }
        out.culprits.push_back(*top);
        return out;
    }

    const auto component = largestComponent();
    if (component && component->watts >= fanComponentWatts) {
        out.headline = concat({"Fans are at ", rpm, " because the ", component->name,
                               " is drawing ", wattsText(component->watts),
                               throttled ? ", and the chip is throttling" : "", "."});
    } else {
        out.headline =
            concat({"Fans are at ", rpm, throttled ? " and the chip is throttling" : "", "."});
    }
    // No process was big enough to name, so the unreadable load is told from half a core already.
    // The branch above, which has a culprit, asks for a full one.
    if (c_.unreadableCPU >= namedShare) {
        out.details.push_back(unreadableSentence());
    }
    return out;
}

// Prefers the process with the most power. Only when none reaches the minimum, or the top entry
// has no watt figure, does it fall back to CPU use as the likeliest lead.
Explanation Teller::power(const AnomalyDetector::Evidence& evidence) const {
    Explanation out;
    const std::optional<double> total = c_.power ? c_.power->total() : std::nullopt;
    out.headline = concat({"Your computer is drawing ", wattsText(total.value_or(evidence.value)),
                           ", up from a usual ", wattsText(evidence.baseline), "."});
    if (const auto component = largestComponent()) {
        out.details.push_back(
            concat({"The ", component->name, " uses ", wattsText(component->watts), "."}));
    }
    if (const Culprit* top = hungriest()) {
        out.details.push_back(mostEnergySentence(*top));
        if (c_.unreadableCPU >= wholeCore) {
            out.details.push_back(unreadableSentence());
        }
        out.culprits.push_back(*top);
    } else {
        addCPUCulpritDetails(out);
    }
    return out;
}

// Load and baseline are fractions of the whole machine, so 0.42 reads as 42%. The shares in the
// details are fractions of one core and can go beyond 100%.
Explanation Teller::cpu(const AnomalyDetector::Evidence& evidence) const {
    Explanation out;
    out.headline = concat({"CPU is at ", percentText(c_.cpuLoad.value_or(evidence.value)),
                           ", well above its usual ", percentText(evidence.baseline), "."});
    addBusiestDetails(out);
    return out;
}

// The growth belongs to the system as a whole, so the process named is simply the largest at the
// moment, not one that was seen growing.
Explanation Teller::systemMemory(const LeakTrendDetector::Evidence& evidence) const {
    Explanation out;
    out.headline = concat({"Memory use keeps growing: from ", bytesText(evidence.from), " to ",
                           bytesText(evidence.to), " in ",
                           Explainer::durationText(evidence.until - evidence.since), "."});
    if (!c_.topFootprint.empty()) {
        out.details.push_back(mostMemorySentence(c_.topFootprint.front()));
        out.culprits.push_back(c_.topFootprint.front());
    }
    return out;
}

// `name` comes from the finding and is enough for the text. `process` serves only to find the
// matching culprit.
Explanation Teller::processMemory(const LeakTrendDetector::Evidence& evidence,
                                  std::string_view name,
                                  const std::optional<ProcessKey>& process) const {
    Explanation out;
    out.headline = concat({name, " keeps using more memory: from ", bytesText(evidence.from),
                           " to ", bytesText(evidence.to), " in ",
                           Explainer::durationText(evidence.until - evidence.since), "."});
    // The slope is per second, hence the factor of 60: 1024 bytes a second are told as 61440 bytes
    // per minute.
    out.details.push_back(concat({"It grows by about ", bytesText(evidence.slope * 60),
                                  " per minute, which can mean a memory leak."}));
    if (process) {
        // Matches by key, not by name, so another process with the same name isn't blamed. If the
        // process is not among the largest in the context, `culprits` stays empty and the
        // sentences still stand.
        for (const Culprit& culprit : c_.topFootprint) {
            if (culprit.key == *process) {
                out.culprits.push_back(culprit);
                break;
            }
        }
    }
    return out;
}

// Serves both pressure findings and pressure alerts. Any level other than critical gets the milder
// headline.
Explanation Teller::memoryPressure(MemoryPressureLevel level) const {
    Explanation out;
    out.headline =
        level == MemoryPressureLevel::critical
            ? "Memory pressure is high: your computer is short of memory and may slow down."
            : "Memory pressure is elevated: your computer is compressing memory to make "
              "room.";
    if (c_.memory) {
        // Swap is mentioned only when some is in use, which avoids a sentence about zero bytes.
        if (c_.memory->swapUsed > 0) {
            out.details.push_back(concat({bytesText(c_.memory->compressed), " is compressed and ",
                                          bytesText(c_.memory->swapUsed), " of swap is in use."}));
        } else {
            out.details.push_back(concat({bytesText(c_.memory->compressed), " is compressed."}));
        }
    }
    if (!c_.topFootprint.empty()) {
        out.details.push_back(mostMemorySentence(c_.topFootprint.front()));
        out.culprits.push_back(c_.topFootprint.front());
    }
    return out;
}

Explanation Teller::throttling(const ThrottleAnalyzer::Evidence& evidence) const {
    Explanation out;
    out.headline = "The chip is throttling to stay cool, so apps run slower.";
    // Both ratios are fractions of the cores' maximum clock. Without a measured ratio there is
    // nothing to compare, so the sentence is left out even if the CPU was slowed.
    if (evidence.cpuSlowed && evidence.frequencyRatio) {
        const double ratio = *evidence.frequencyRatio;
        if (!c_.clusters || !c_.clusters->performanceMaxMHz) {
            out.details.push_back(
                concat({"Performance cores run at ",
                        percentText(ratio / std::max(evidence.referenceRatio, 0.01)),
                        " of their usual speed under thermal pressure."}));
        } else {
            // With a maximum of 4000 MHz, a ratio of 0.6 and a reference of 0.9, the sentence
            // compares 2400 MHz with 3600 MHz.
            const double maximum = *c_.clusters->performanceMaxMHz;
            out.details.push_back(concat(
                {"Performance cores run at ", megahertzText(maximum * ratio), " instead of ",
                 megahertzText(evidence.referenceRatio * maximum), " under thermal pressure."}));
        }
    }
    if (evidence.gpuSlowed && evidence.gpuThermalLimited) {
        out.details.push_back(concat({"The GPU is thermally limited ",
                                      percentText(*evidence.gpuThermalLimited), " of the time."}));
    }
    // Comes last, so the details go from what was slowed to what is loading the chip.
    addCPUCulpritDetails(out);
    return out;
}

// `start` is the finding's own start and must be on the same clock as the context's `now`, as the
// headline shows the difference between them.
Explanation Teller::cpuAlert(const AlertRule& rule, double start) const {
    Explanation out;
    out.headline = concat({"CPU has been above ", percentText(rule.threshold), " for ",
                           Explainer::durationText(c_.now - start), "."});
    addBusiestDetails(out);
    return out;
}

// Only energy use is of interest here, so there is no fallback to CPU use: without a process that
// draws enough, the headline stands alone.
Explanation Teller::battery(double charge) const {
    Explanation out;
    out.headline =
        concat({"Battery is at ", percentText(charge), ". Connect your computer to power."});
    if (const Culprit* top = hungriest()) {
        out.details.push_back(mostEnergySentence(*top));
        out.culprits.push_back(*top);
    }
    return out;
}

}  // namespace

Explanation Explainer::explain(const Finding& finding, const ExplanationContext& context) {
    const Teller teller(context);
    const FindingEvidence& evidence = finding.evidence;

    // The evidence type decides first and the finding's kind only refines it, so each `Teller`
    // method gets the evidence it was written for. An anomaly of any kind but fans and power is
    // told as a CPU anomaly.
    if (const auto* anomaly = evidence.as<FindingEvidence::Anomaly>()) {
        switch (finding.id.kind) {
            case FindingKind::fanSpinUp:
                return teller.fans(anomaly->evidence);
            case FindingKind::powerAnomaly:
                return teller.power(anomaly->evidence);
            default:
                return teller.cpu(anomaly->evidence);
        }
    }
    if (const auto* leak = evidence.as<FindingEvidence::Leak>()) {
        // A name marks the leak of a single process; without one, the growth is that of the whole
        // system.
        if (leak->name) {
            return teller.processMemory(leak->evidence, *leak->name, finding.id.process);
        }
        return teller.systemMemory(leak->evidence);
    }
    if (const auto* pressure = evidence.as<FindingEvidence::Pressure>()) {
        return teller.memoryPressure(pressure->level);
    }
    if (const auto* throttling = evidence.as<FindingEvidence::Throttling>()) {
        return teller.throttling(throttling->evidence);
    }
    // An alert is what remains after the checks above. `std::get` throws `std::bad_variant_access`
    // for another alternative, so a new kind of evidence needs its own branch before this line.
    const auto& alert = std::get<FindingEvidence::Alert>(evidence.value);
    switch (alert.rule.kind) {
        case AlertRule::Kind::cpuAbove:
            return teller.cpuAlert(alert.rule, finding.start);
        case AlertRule::Kind::memoryPressure:
            // The alert keeps the highest pressure level it saw as its value.
            return teller.memoryPressure(alert.value >= 2 ? MemoryPressureLevel::critical
                                                          : MemoryPressureLevel::warning);
        case AlertRule::Kind::batteryBelow:
            return teller.battery(alert.value);
    }
    // Reached only by a rule kind that the switch doesn't list; it gives every path a return
    // value.
    return teller.battery(alert.value);
}

std::string Explainer::durationText(double seconds) {
    // NaN has no length: it reads like a negative duration.
    const std::int64_t minutes = seconds >= 60 ? wholeCount(std::floor(seconds / 60)) : 0;
    // Seconds are cut off, not rounded, so the text doesn't overstate: 119 seconds read as "1
    // minute".
    if (minutes < 1) {
        return "less than a minute";
    }
    if (minutes < 60) {
        return countText(minutes, "minute", "minutes");
    }
    // 3660 seconds are 61 minutes and give "1 hour 1 minute". 7200 seconds leave no rest, so the
    // text is just "2 hours".
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    std::string text = countText(hours, "hour", "hours");
    if (rest > 0) {
        text.append(" ").append(countText(rest, "minute", "minutes"));
    }
    return text;
}

std::string Explainer::shareText(double share) {
    if (!showsAsPercent(share)) {
        return std::string(DisplayValue::placeholderText);
    }
    // Raising a negative share to 0 first meets the non-negative rule of `wholeCount`. A share of
    // 0.126 becomes 12.6 and reads as "13%".
    return countWithUnit(wholeCount(std::round(std::max(share, 0.0) * 100)), "%");
}

std::string Explainer::roundedShareText(double share) {
    if (!showsAsPercent(share)) {
        return std::string(DisplayValue::placeholderText);
    }
    // Rounds to tenths of a core and then multiplies the integer by ten: 0.54 becomes 5 and reads
    // as "50%", and 0.04 reads as "0%". Ten times the capped count still fits into 64 bits.
    return countWithUnit(wholeCount(std::round(std::max(share, 0.0) * 10)) * 10, "%");
}

}  // namespace quillmere
