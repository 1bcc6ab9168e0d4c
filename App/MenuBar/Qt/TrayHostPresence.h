#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "App/MenuBar/SettledPresence.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// Whether the tray's watcher has a host, a panel that shows the items
// registered with it: a watcher may run before any panel does (Plasma's runs
// in kded, and a session may start the watcher first). Read from the
// watcher's IsStatusNotifierHostRegistered, and read again whenever it says a
// host came (StatusNotifierHostRegistered) or went (Plasma's
// StatusNotifierHostUnregistered). A watcher that does not say is taken to
// have a host, as trays that never register one still show items.
//
// A host whose presence flickers (comes and goes many times a second) would
// have the items subscribe and unsubscribe with every flicker: an answer
// counts only once it has held for `settle` (SettledPresence), and each
// change is logged once. A new watcher, and its first answer, are taken at
// once; so is the watcher's word that a host came when a host has read an
// item, before that word or after it: a host that registers and reads the
// items at once shows them at once, not a settle later (a last read from a
// host that went brings nothing back). What is logged is what the watcher
// answered, never the guess made while it has not answered yet.
// Main thread only.
class TrayHostPresence final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds settle{1};

    // Asks on the bus connection named `connectionName`; waits on `main`
    // (the Qt event loop's when none).
    explicit TrayHostPresence(QString connectionName, std::shared_ptr<MainExecutor> main = nullptr);

    // Follows the watcher now owned by `owner`: none when empty.
    void follow(const QString& owner);
    // A host of the followed watcher read one of the items.
    void hostRead();
    bool hostRegistered() const { return registered_.present(); }
    // What the watcher last said (or guessed), settled or not.
    bool latestWord() const { return registered_.latest(); }

    // After every change of hostRegistered().
    std::function<void()> onChanged;

private Q_SLOTS:
    void ask();

private:
    void changed();
    void logState();
    // Takes what the watcher answered.
    void answered(bool registered);

    QString connectionName_;
    QString owner_;
    SettledPresence registered_;
    bool guessed_ = false;  // registered_ is a guess until the watcher answers
    // A host read an item while the watcher had not said it has one.
    bool readSinceAnswer_ = false;
    unsigned asked_ = 0;  // the latest question: an older answer says nothing
    Logger logger_;
};

}  // namespace quillmere
