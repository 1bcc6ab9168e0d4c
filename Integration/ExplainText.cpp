/*
 * Turns findings or a live reading into sentences. For a reading, summary lists the busy sections
 * and lets cpuClause say what lies behind a busy CPU, or lists the current values when no section
 * is busy. The helpers return raw names and levels; findings and reading sanitise the text as
 * their last step.
 */
#include "Integration/ExplainText.h"

#include <algorithm>

#include "Core/UnlistedCPU.h"
#include "Integration/SnapshotText.h"

namespace quillmere::ExplainText {

namespace {

std::string cpuClause(const Reading& r) {
    if (!r.cpu || !r.cpu->isBusy) {
        return "";
    }
    // Static and named so that the conditional below yields a reference in both cases; busy then
    // stores pointers into that list, not into a temporary.
    static const std::vector<Reading::Process> none;
    const auto& processes = r.topProcesses ? *r.topProcesses : none;

    std::vector<const Reading::Process*> busy;
    double sum = 0;
    for (const auto& process : processes) {
        if (process.cpu >= r.meaningfulCPU) {
            busy.push_back(&process);
        }
        sum += process.cpu;
    }
    const double unattributed = r.unattributedCPU.value_or(0);
    double readable = sum;
    // The listed processes may not be all the readable ones, so the machine's share less the
    // unattributed part is used when it is larger. With machineCPU 4.0, unattributed 2.5 and a sum
    // of 1.0, readable becomes 1.5; that is below 2.5, so the unlisted place is named, provided
    // 2.5 reaches meaningfulCPU.
    if (r.machineCPU && *r.machineCPU - unattributed > sum) {
        readable = *r.machineCPU - unattributed;
    }
    if (unattributed >= r.meaningfulCPU && readable < unattributed) {
        return ", mostly in " + UnlistedCPU::place(r.hidesProcesses, r.endedPerMinute);
    }
    if (busy.empty()) {
        return "";
    }
    std::vector<std::string> named;
    double namedShare = 0;
    // Takes the first two in list order without sorting, so the caller must supply the busiest
    // first.
    for (std::size_t i = 0; i < std::min<std::size_t>(busy.size(), 2); ++i) {
        named.push_back(busy[i]->name + " (" + SnapshotText::number(busy[i]->cpu * 100) + "%)");
        namedShare += busy[i]->cpu;
    }
    const std::string list = naturalList(named);
    // With shares 0.9 and 0.5, machineCPU 2.0 and majorityShare 0.6, the named 1.4 reaches 1.2 and
    // the wording is "mostly".
    if (r.machineCPU && namedShare >= *r.machineCPU * r.majorityShare) {
        return ", mostly " + list;
    }
    return (busy.size() == 1 ? "; the busiest is " : "; the busiest are ") + list;
}

std::string summary(const Reading& r) {
    std::vector<std::string> busy;
    if (r.thermal && r.thermal->isBusy) {
        const auto& t = *r.thermal;
        // Throttling outranks pressure; the level is used when pressure is absent or nominal,
        // since it would not explain a busy section.
        if (t.throttling) {
            busy.push_back("the chip is throttling to stay cool");
        } else if (!t.pressure || *t.pressure == "nominal") {
            busy.push_back("the thermal state is " + t.level);
        } else {
            busy.push_back("thermal pressure is " + *t.pressure);
        }
    }
    if (r.memory && r.memory->isBusy) {
        busy.push_back(std::string("memory pressure is ") +
                       (r.memory->pressure == "critical" ? "high" : "elevated"));
    }
    // CPU must stay the last phrase: cpuClause is appended right after the joined list and reads
    // on from it.
    if (r.cpu && r.cpu->isBusy) {
        busy.push_back("CPU is at " + SnapshotText::percent(r.cpu->usage));
    }
    if (!busy.empty()) {
        return "Nothing unusual has lasted long enough to flag, but " + naturalList(busy) +
               " right now" + cpuClause(r) + ".";
    }

    std::vector<std::string> calm;
    if (r.cpu) {
        calm.push_back("CPU " + SnapshotText::percent(r.cpu->usage));
    }
    if (r.memory) {
        calm.push_back("memory pressure " + r.memory->pressure);
    }
    if (r.thermal) {
        calm.push_back("thermals " + r.thermal->level);
    }
    if (calm.empty()) {
        return "Nothing unusual has been flagged, and current readings aren't available.";
    }
    std::string joined;
    for (std::size_t i = 0; i < calm.size(); ++i) {
        joined += (i > 0 ? ", " : "") + calm[i];
    }
    return "Nothing unusual: " + joined + ".";
}

}  // namespace

std::string naturalList(const std::vector<std::string>& phrases) {
    switch (phrases.size()) {
        case 0:
            return "";
        case 1:
            return phrases[0];
        case 2:
            return phrases[0] + " and " + phrases[1];
        default: {
            std::string out;
            for (std::size_t i = 0; i + 1 < phrases.size(); ++i) {
                out += (i > 0 ? ", " : "") + phrases[i];
            }
            return out + ", and " + phrases.back();
        }
    }
}

std::string findings(const std::vector<Finding>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string line = list[i].headline;
        for (const auto& detail : list[i].details) {
            line += " " + detail;
        }
        if (i > 0) {
            out.push_back('\n');
        }
        // Sanitised one line at a time, with the separating newline added outside the call.
        out += SnapshotText::sanitized(line);
    }
    return out;
}

std::string reading(const Reading& r, bool analyzing) {
    std::string text = summary(r);
    if (!analyzing) {
        text += " Turn on Analyze in Background in Quillmere for a fuller answer.";
    }
    return SnapshotText::sanitized(text);
}

}  // namespace quillmere::ExplainText
