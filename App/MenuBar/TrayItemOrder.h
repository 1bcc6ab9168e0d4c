#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/TrayBehaviour.h"
#include "Core/Duration.h"

namespace quillmere {

// The registrations that make a tray of `behaviour` show `wanted` (ids, left
// to right) when it now shows `onTray` of our items (left to right).
//
// On a tray that places items by their registrations, the items that already
// stand in the right order at its fixed end keep their place (a prefix of
// `wanted` when the tray appends, a suffix when it prepends); every other
// wanted item registers, in the returned sequence, each answered before the
// next. An item in the sequence that is on the tray leaves it first.
//
// On a tray that keeps its own order, or sorts items by Category and Title,
// only the wanted items that are not on it register, right to left: the tray
// places them itself (where a tray's list does not know them yet, and they
// were not added to it at their place, each new one goes first, and they end
// up in our order).
//
// Items on the tray but not wanted are ignored: they leave by being hidden.
std::vector<std::string> trayRegistrations(const TrayBehaviour& behaviour,
                                           const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& onTray);

// What the tray's watcher said to a registration.
enum class TrayAnswer {
    accepted,
    refused,   // a definite error: the tray does not take the item
    noAnswer,  // the call timed out, or the tray went before it answered
};

// The answer that a D-Bus error reply of `errorName` stands for: a timeout or
// a missing reply is no answer at all (the tray may be busy starting up), any
// other error a refusal.
TrayAnswer trayAnswerOfError(std::string_view errorName);

// The tray's copy of our items, kept in order through launch, items turned off
// and on, slow and refused registrations and a tray that restarts. It decides;
// the caller executes (takes items off the bus, registers them), reports what
// the tray did, and calls `next` again at `wakeAt` when nothing else happens.
// Times are of the caller's clock, from any fixed start.
//
//   order.add("cpu"); order.setShown("cpu", true); ...
//   order.trayAppeared(trayHostProfile(host).behaviour);
//   while (auto id = order.next(now)) { register *id; }
//   later: order.answered(id, answer, now); order.read(id); order.next(now) ...
//
// Registrations go one after another: the next one waits until the tray has
// answered the last one and read the item's properties (a tray that takes
// several items within a few milliseconds may lose some while it updates its
// own list of them). Neither wait holds the others back for long: a tray that
// has not answered within `answerWait` gets the next item meanwhile (the first
// stays outstanding, and the order is mended once it is answered, where the
// tray allows), and one that answered but has not read the item within
// `readWait` is taken not to read at all.
//
// A registration that gets no answer is made again, after a wait that doubles
// with each one the item makes in vain (`retryWait`, up to `longestRetryWait`):
// a tray that never answers is not asked every few seconds all session. Only
// a refusal keeps an item off the tray, until it is turned off and on or
// another tray appears; either also ends the waits.
class TrayItemOrder {
public:
    static constexpr Duration answerWait = std::chrono::seconds(3);
    static constexpr Duration readWait = std::chrono::seconds(1);
    static constexpr Duration retryWait = std::chrono::seconds(25);
    static constexpr Duration longestRetryWait = std::chrono::minutes(5);

    // Other waits than these, for tests on a real bus.
    void setWaits(Duration answer, Duration read) {
        answerWait_ = answer;
        readWait_ = read;
    }
    void setRetryWaits(Duration first, Duration longest) {
        retryWait_ = first;
        longestRetryWait_ = longest;
    }

    // A new item, ranked right of every item added before; not shown.
    void add(const std::string& id);
    // The item is gone for good.
    void remove(const std::string& id);
    // Whether the item should be on the tray. Hiding one takes it off at once:
    // the caller closes its connection, which the tray sees. Any change
    // forgets an earlier refusal, so an item turned off and on tries again.
    void setShown(const std::string& id, bool shown);

    // A tray took over (the watcher's owner changed); none of our items is on
    // it yet. Items it refused before may try again.
    void trayAppeared(const TrayBehaviour& behaviour);
    // No tray: nothing registers until one appears.
    void trayVanished();

    // The registration to make now, if any. The item leaves the tray first
    // when it is on it, and is outstanding until answered.
    std::optional<std::string> next(Duration now);
    // The tray's answer to the outstanding registration of `id`.
    void answered(const std::string& id, TrayAnswer answer, Duration now);
    // The tray read the properties of the item `id` registered last.
    void read(const std::string& id);
    // When `next` may give a registration without any other event (a wait
    // running out), if it may.
    std::optional<Duration> wakeAt() const;

    bool hasTray() const { return behaviour_.has_value(); }
    const std::optional<TrayBehaviour>& behaviour() const { return behaviour_; }
    // The registrations sent and not yet answered, oldest first.
    std::vector<std::string> outstanding() const;
    // The registration the next one waits for, if any.
    std::optional<std::string> awaited() const;
    // Our items as the tray shows them, left to right.
    const std::vector<std::string>& onTray() const { return onTray_; }
    // How many registrations of `id` in a row this tray left unanswered.
    int unanswered(const std::string& id) const;
    // When `id` may register again after its last one went unanswered.
    std::optional<Duration> retryAt(const std::string& id) const;
    // Every item, shown or not, in our order from left to right.
    const std::vector<std::string>& ranked() const { return ranked_; }

private:
    struct Registration {
        std::string id;
        Duration sent{};
        std::optional<Duration> answeredAt;
        bool read = false;
    };

    struct Retry {
        int unanswered = 0;
        Duration notBefore{};
    };

    std::vector<std::string> wanted() const;
    bool isHeld(const std::string& id, Duration now) const;
    void leaveTray(const std::string& id);
    void forget(const std::string& id);
    void place(const std::string& id);
    // Lets the next registration go once the last one no longer holds it.
    void releaseGate(Duration now);

    std::vector<std::string> ranked_;  // every item, left to right
    std::set<std::string> shown_;
    std::set<std::string> refused_;
    std::optional<TrayBehaviour> behaviour_;
    std::vector<std::string> onTray_;
    std::vector<Registration> outstanding_;  // unanswered, oldest first
    // The last registration, until the next may go.
    std::optional<Registration> gate_;
    std::map<std::string, Retry> retries_;  // items whose last registration went unanswered
    Duration answerWait_ = answerWait;
    Duration readWait_ = readWait;
    Duration retryWait_ = retryWait;
    Duration longestRetryWait_ = longestRetryWait;
};

}  // namespace quillmere
