#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/Qt/OverviewPage.h"
#include "DesignSystem/Density.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere::fixtures {

// A desktop session with an overview configuration of its own, whose models
// can be given a few minutes of a busy laptop's readings. The session lives
// as long as the fixture; tear-down happens on destruction.
struct OverviewFixture : testing::SessionFixture {
    std::shared_ptr<OverviewConfiguration> configuration;
    std::shared_ptr<DesktopSession> session;
    std::vector<std::string> announcements;

    explicit OverviewFixture(bool hasBattery = true);
    ~OverviewFixture();

    // Two minutes of one reading a second on every module the tiles show,
    // then one frame of the session so the page states hold them.
    void feedLaptop();
    // The first second's readings again, at `second` (after those of
    // feedLaptop), then one frame: a machine whose figures hold still.
    void feedSteady(std::uint64_t second);
    // Every module unavailable with its failure sentence, then one frame.
    void feedUnavailable();
    // Runs the session's frame work.
    void frame();

    // Readings of every module at `second`, in the wave of second `s`.
    void feedSecond(int s, std::uint64_t second);

    // The page with `announce` recording what a screen reader would hear.
    std::unique_ptr<OverviewPage> makePage(QWidget* parent = nullptr);
};

// A page over its own fixture, sized and shown offscreen, as the gallery and
// the benchmarks use it. Unfed, it is the window just opened, before any
// reading came in.
class OverviewSubject final : public QWidget {
public:
    OverviewSubject(int width, int height, Theme::Density density, bool laptop = true,
                    bool allVisible = false, bool hasBattery = true, bool fed = true);
    ~OverviewSubject() override;

    OverviewFixture& fixture() { return *fixture_; }
    OverviewPage* page() const { return page_; }

private:
    std::unique_ptr<OverviewFixture> fixture_;
    OverviewPage* page_ = nullptr;
};

}  // namespace quillmere::fixtures
