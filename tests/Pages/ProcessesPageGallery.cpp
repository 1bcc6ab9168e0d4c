/*
 * Registers pictures of the Processes page in its various states with the gallery. Each entry
 * pairs a name with a factory that builds a new harness, sizes it and lets a small function bring
 * it into the wanted state. Most states start from the same thousand rows, so the pictures differ
 * by the state and not by the data.
 */
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tests/Pages/ProcessesPageFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using testing::ProcessesPageHarness;

gallery::MakeSubject page(std::function<void(ProcessesPageHarness&)> arrange, int width = 900,
                          Theme::Density density = Theme::Density::comfortable) {
    // Everything is captured by copy, because the factory is kept and called after page() has
    // returned.
    return [=](const gallery::Context&) {
        auto harness = std::make_unique<ProcessesPageHarness>(density);
        harness->resize(width, 640);
        arrange(*harness);
        return gallery::Subject{std::move(harness)};
    };
}

// A thousand rows, two of them another user's, whose disk figures are closed
// to the app.
void thousand(ProcessesPageHarness& h) {
    std::vector<ProcessRow> rows = testing::sampleProcessRows(1000);
    for (ProcessRow& row : rows) {
        if (row.name == "systemd" || row.name == "kworker/u16:2") {
            // No value means unread, which is different from the 0 of a process that is merely
            // silent.
            row.diskReadPerSecond = std::nullopt;
            row.diskWritePerSecond = std::nullopt;
        }
    }
    h.deliver(std::move(rows));
}

const gallery::Registration entries[] = {
    {"Processes", "processes-1000", page(thousand)},
    {"Processes", "processes-1000-compact", page(thousand, 900, Theme::Density::compact)},
    {"Processes", "processes-sorted-by-memory-selected", page([](ProcessesPageHarness& h) {
         thousand(h);
         h.session->processTable.setSortOrder({{ProcessColumn::memory, true}});
         // The third sample row, "gnome-shell": pid 314, start 1002. Both must match what
         // sampleProcessRows gives, or the ID names no listed process.
         h.session->processTable.setSelection(ProcessRowID{300 + 2 * 7, 1002});
     })},
    {"Processes", "processes-filtered", page([](ProcessesPageHarness& h) {
         thousand(h);
         // Leaves eleven rows: "worker-12" and "worker-120" to "worker-129".
         h.session->setProcessSearch("worker-12");
     })},
    {"Processes", "processes-loading", page([](ProcessesPageHarness&) {})},
    {"Processes", "processes-unavailable", page([](ProcessesPageHarness& h) {
         h.unavailable("Process sampling is unavailable.");
     })},
    {"Processes", "processes-failure", page([](ProcessesPageHarness& h) {
         thousand(h);
         // This ID is not in the listing, where "systemd" has pid 342 and start 1006.
         h.session->processActions->requestQuit({{1, 1}, "systemd"}, ProcessQuitKind::quit);
     })},
    {"Processes", "processes-narrow", page(thousand, 560)},
};

}  // namespace
}  // namespace quillmere
