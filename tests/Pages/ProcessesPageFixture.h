/*
 * Supplies the Processes page tests with made-up process rows and a page to show them on. The
 * harness builds a session over fake models, puts the page on it and shows it without a visible
 * window. A listing or an error goes into the fake process feed, a frame refresh brings it to the
 * session, and the event loop then runs so that the widgets are up to date when the call returns.
 */
#pragma once

#include <QApplication>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Pages/Qt/ProcessesPage.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere::testing {

// Process rows that look like a desktop: a few well-known names, then
// numbered workers with spread-out figures.
inline std::vector<ProcessRow> sampleProcessRows(int count) {
    static const char* const names[] = {
        "firefox",         "Web Content",  "gnome-shell", "Xwayland", "code",
        "pipewire",        "systemd",      "bash",        "evolution-data-server-calendar-factory",
        "tracker-miner-fs-3", "python3",   "kworker/u16:2",
    };
    std::vector<ProcessRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ProcessRow r;
        r.pid = 300 + i * 7;
        r.start = 1000 + static_cast<std::uint64_t>(i);
        r.name = i < 12 ? names[i] : "worker-" + std::to_string(i);
        // Unsigned multiplication wraps around, which scatters neighbouring rows over 0 to 999 and
        // yields the same figures in each run, so that screenshots can be compared.
        const unsigned spread = (static_cast<unsigned>(i) * 2654435761u) % 1000u;
        // The named rows go from 0.42 down to 0.035 and the workers stay below 0.025, so sorting
        // by CPU puts the names first.
        r.cpu = i < 12 ? 0.42f / static_cast<float>(i + 1) : static_cast<float>(spread) / 40000.0f;
        // The named rows start at 900 MiB and halve with every second row, down to about 28 MiB.
        // Workers reach about 97 MB, so sorting by memory mixes the two groups. The added 4096
        // keeps a spread of 0 from meaning no memory.
        r.footprint = (i < 12 ? 900ull << 20 >> (i / 2) : spread * 97'000ull) + 4096;
        r.watts = i < 12 ? 1.8f / static_cast<float>(i + 1) : static_cast<float>(spread) / 20000.0f;
        r.diskReadPerSecond = i % 5 == 0 ? spread * 1300.0 : 0;
        r.diskWritePerSecond = i % 9 == 0 ? spread * 210.0 : 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

// A desktop session over fake models and the Processes page on it, sized
// like the window's detail area.
class ProcessesPageHarness final : public QWidget {
public:
    explicit ProcessesPageHarness(Theme::Density density = Theme::Density::comfortable) {
        fixture.settings->setDensity(density);
        session = fixture.makeSession();
        ViewEnvironment environment;
        environment.density = density;
        setViewEnvironment(*this, environment);
        // Must be set before show(): the page is laid out and counts as visible, yet no window
        // appears on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ProcessesPage(session, this,
                                 [this](const std::string& text) { announced.push_back(text); });
        layout->addWidget(page);
        resize(900, 640);
        show();
        QApplication::processEvents();
    }
    ~ProcessesPageHarness() override {
        // The page goes first, while the session it uses is still alive. Left to QWidget's
        // destructor, it would be deleted after the session and the fixture members are gone.
        delete page;
        session->tearDown();
    }

    // A new listing, delivered on the next frame.
    void deliver(std::vector<ProcessRow> rows, float otherCPU = 0.183f, int unreadable = 57) {
        ProcessSample sample;
        ProcessListing listing;
        listing.rows = std::move(rows);
        listing.otherCPU = otherCPU;
        listing.unreadableCount = unreadable;
        sample.listing = std::move(listing);
        // The clock is raised with each delivery, so no two readings carry the same stamp.
        fixture.models.processList->feed().receive(
            ProcessListModel::Feed::Reading::value(std::move(sample), ++clock));
        session->refreshFrame();
        QApplication::processEvents();
    }
    void unavailable(std::string reason) {
        fixture.models.processList->feed().receive(
            ProcessListModel::Feed::Reading::unavailable(MetricError::unavailable(std::move(reason))));
        session->refreshFrame();
        QApplication::processEvents();
    }

    SessionFixture fixture;
    std::shared_ptr<DesktopSession> session;
    ProcessesPage* page;
    std::uint64_t clock = 0;
    // What the page told a screen reader, in order.
    std::vector<std::string> announced;
};

}  // namespace quillmere::testing
