#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/Acceptance/PointerDesktop.h"

namespace quillmere::acceptance {

// Debian's screen reader, Orca, listening to a journey's desktop: what it
// says is the judge of what a person who cannot see the screen hears, since
// an element Qt holds in-process may never reach the reader. It runs
// headless with AT-SPI's registry on the desktop's accessibility bus and a
// silent speech backend of its own (no speech server, no audio), and its
// debug output, read as it is written, gives every utterance ("SPEECH
// OUTPUT" lines). The whole debug output is kept in `debugLog` for a failing
// journey.
//
//   OrcaSpeech orca(bus, environment(), home.path() / "orca", log);
//   ASSERT_TRUE(orca.listening());
//   const qsizetype before = orca.utterances().size();
//   key("Down");
//   EXPECT_TRUE(orca.waitFor(QRegularExpression("^for 10 minutes"), before)) << orca.said();
//
// Orca and the registry are ended by their pids when this goes.
class OrcaSpeech {
public:
    // What this machine lacks to run it (Orca, AT-SPI's registry); empty
    // when nothing.
    static QString missing();

    // Starts the registry and Orca for the desktop of `environment` (its
    // display and session bus, which is the accessibility bus that the
    // desktop's AccessibilityBus names), with `bus` a connection to that
    // bus. Orca's settings go to `folder`.
    // Whether Orca says where an item stands among its siblings ("2 of
    // 5"): off by default, as Orca comes.
    enum class Positions { unspoken, spoken };

    OrcaSpeech(QDBusConnection bus, QProcessEnvironment environment,
               const std::filesystem::path& folder, const std::filesystem::path& debugLog,
               Positions positions = Positions::unspoken);
    ~OrcaSpeech();
    OrcaSpeech(const OrcaSpeech&) = delete;
    OrcaSpeech& operator=(const OrcaSpeech&) = delete;

    // Waits until Orca listens to the desktop, which it tells by saying
    // "Screen reader on.".
    bool listening(int milliseconds = 30000);
    // Everything Orca has said, one utterance an entry, oldest first.
    QStringList utterances() const;
    // Waits for an utterance that `expected` finds, among those after the
    // first `from`; its place in `utterances`, or nothing once `milliseconds`
    // passed (or Orca ended).
    std::optional<qsizetype> waitFor(const QRegularExpression& expected, qsizetype from = 0,
                                     int milliseconds = 20000);
    // The names of the objects that took the keyboard focus, as Orca was
    // told, one an entry, oldest first: a journey that walks with Tab waits
    // for each stop here, since a stop may say nothing and a reading may
    // come late.
    QStringList focused() const;
    // Waits for a focused object whose name `expected` finds, among those
    // after the first `from`; its place in `focused`.
    std::optional<qsizetype> waitForFocus(const QRegularExpression& expected, qsizetype from = 0,
                                          int milliseconds = 20000);
    // The role of each of those objects as Orca names it ("list", "list
    // item", "check box"), in the same order.
    QStringList focusedRoles() const;
    // The utterances after the first `from`, one a line, and where Orca's
    // debug output is: for a failure's message.
    std::string said(qsizetype from = 0) const;

private:
    void read();
    // The entries of one of the lists above, copied; and a wait on them.
    QStringList entries(QStringList OrcaSpeech::*list) const;
    std::optional<qsizetype> waitForEntry(QStringList OrcaSpeech::*list,
                                          const QRegularExpression& expected, qsizetype from,
                                          int milliseconds);

    std::filesystem::path debugLog_;
    std::string failure_;  // why Orca could not start, if it could not
    int master_ = -1;      // the terminal Orca writes its debug output to
    int slave_ = -1;       // kept open so the terminal outlives Orca
    int stop_[2] = {-1, -1};
    std::ofstream log_;
    std::thread reader_;
    mutable std::mutex mutex_;
    QStringList utterances_;
    QStringList focused_;
    QStringList focusedRoles_;
    std::unique_ptr<AppProcess> registry_;
    std::unique_ptr<AppProcess> orca_;
};

// A desktop whose apps are read by Orca from the start, for journeys that
// judge what a person hears: `orca` listens before the journey launches
// anything. Skipped where Orca is not installed.
class ScreenReaderDesktop : public PointerDesktop {
protected:
    using PointerDesktop::PointerDesktop;
    void SetUp() override;
    void TearDown() override;

    // The app with its window open on the page `section`, titled `title`,
    // with these settings lines too, once Orca has read the window ("Processes frame."). Orca works
    // through the window's opening events in turn, late under load: a key pressed before it has
    // caught up moves the focus while it still reads the opening, and it then never says where the
    // focus went.
    std::unique_ptr<AppProcess> launchRead(const std::string& section, const QString& title,
                                           const std::string& settings = {});
    // Presses Tab, stop after stop, until the keyboard reaches the control
    // whose name `reached` finds; the place of Orca's reading of it. Each
    // stop is waited for as Orca is told the focus moved, not by what it
    // says: a stop may say nothing, and a reading may come late; a Tab
    // pressed before Orca has taken the last move has it pass over that
    // stop unread. Leaving an entry of the sidebar tells the sidebar's list
    // "Sections" first, on the way to the next stop, so that one is passed
    // over; reached from the page, the list is a stop, and the walk has come
    // round without finding the control. Where the walk ends short (come
    // round, a Tab that moves the keyboard nowhere Orca is told of, the
    // control reached but never said, forty stops without it), the journey
    // fails with where the keyboard stopped, each stop on the way and what
    // Orca said, and nothing is returned.
    [[nodiscard]] std::optional<qsizetype> tabTo(const QRegularExpression& reached);

    std::unique_ptr<OrcaSpeech> orca;
    // Set before SetUp: whether Orca says where an item stands.
    OrcaSpeech::Positions positions = OrcaSpeech::Positions::unspoken;

private:
    // LSAN_OPTIONS as the journey found it (absent: not set), once set up.
    bool setLeakOptions_ = false;
    std::optional<QByteArray> leakOptions_;
};

}  // namespace quillmere::acceptance
