/*
 * Pins the contract of the observer list, its tokens and the observable value built around the
 * same idea. Adding a handler returns a token, and cancelling that token is the explicit way to
 * remove the handler; dropping the token is not. A notify works on the handlers present when it
 * began, so handlers may add, cancel or destroy things while it runs. Handlers tied to an owner
 * are skipped once that owner is gone, and an observable value notifies only after storing a value
 * that differs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Foundation/Observers.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

// A handler is registered only with its owner: a plain callback, which
// notify() could still call after its owner is gone, is refused when built.
template <class List>
concept AddsPlainHandlers = requires(List& list, std::function<void()> handler) { list.add(handler); };
// True only if the call would compile, which lets a refused overload be tested without breaking
// the build.
template <class Value>
concept ObservedByPlainHandlers = requires(Value& value, std::function<void()> handler) { value.observe(handler); };
// Checked at compile time: should either class start to accept a bare std::function, this file
// stops building.
static_assert(!AddsPlainHandlers<Observers>);
static_assert(!ObservedByPlainHandlers<ObservableValue<int>>);

TEST(ObserversTests, NotifyCallsEveryRegisteredHandlerOnceUntilItsTokenIsCancelled) {
    Observers observers;
    observers.notify();  // nothing registered: nothing happens

    std::vector<std::string> calls;
    auto first = observers.add(testing::whileTestRuns([&] { calls.push_back("first"); }));
    auto second = observers.add(testing::whileTestRuns([&] { calls.push_back("second"); }));
    observers.notify();
    // Sorted before comparing because the order in which handlers run is not part of what is
    // tested; each must merely run once.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    first.cancel();
    EXPECT_FALSE(first.isLive());
    first.cancel();  // a second cancel removes nothing more
    observers.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    EXPECT_EQ(observers.count(), 1u);
}

TEST(ObserversTests, IdsAreNeverReusedSoAnOldTokenCannotRemoveANewHandler) {
    Observers observers;
    int oldCalls = 0;
    int newCalls = 0;
    auto old = observers.add(testing::whileTestRuns([&] { ++oldCalls; }));
    old.cancel();
    auto fresh = observers.add(testing::whileTestRuns([&] { ++newCalls; }));
    // Cancelled again on purpose while the new handler is registered. If the old token could still
    // remove something under a reused id, newCalls would stay 0.
    old.cancel();
    observers.notify();
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);
}

// The token has no cleanup on destruction, so the handler outlives the inner scope and runs for
// both notifies. Code that wants it gone must keep the token and cancel it.
TEST(ObserversTests, ATokenDroppedWithoutCancelKeepsItsHandler) {
    Observers observers;
    int calls = 0;
    { auto dropped = observers.add(testing::whileTestRuns([&] { ++calls; })); }
    observers.notify();
    observers.notify();
    EXPECT_EQ(calls, 2);
}

TEST(ObserversTests, CancellingAfterTheObserversAreGoneDoesNothing) {
    // Declared outside the inner scope so that it outlives the list it came from.
    ObserverToken token;
    {
        Observers observers;
        token = observers.add(testing::whileTestRuns([] {}));
    }
    // Being live records only that this token has not been cancelled; it does not tell whether the
    // list still exists. Cancelling must then cope with a list that has been destroyed.
    EXPECT_TRUE(token.isLive());
    token.cancel();
    EXPECT_FALSE(token.isLive());
}

TEST(ObserversTests, ANotifyCallsTheHandlersRegisteredWhenItBegan) {
    Observers observers;
    int added = 0;
    int removedLater = 0;
    std::optional<ObserverToken> addedToken;
    // Declared before the handler that captures it by reference and filled in only after that
    // handler is registered; it must be set before notify runs.
    ObserverToken victim;
    // Whichever of the two runs first, the other is still called by this
    // notify: the one it cancels, as well as the one it cancels before.
    auto adder = observers.add(testing::whileTestRuns([&] {
        // Keeps the second notify from registering another counting handler, so the final count of
        // 1 comes from a single one.
        if (!addedToken) {
            addedToken = observers.add(testing::whileTestRuns([&] { ++added; }));
        }
        victim.cancel();
    }));
    victim = observers.add(testing::whileTestRuns([&] { ++removedLater; }));

    observers.notify();
    EXPECT_EQ(added, 0) << "a handler added during notify waits for the next one";
    EXPECT_EQ(removedLater, 1) << "a handler removed during notify is still called by it";

    // The added handler now takes its first turn, and the cancelled one is missing, so its count
    // stays at 1. Cancelling the victim again here has no effect.
    observers.notify();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removedLater, 1);
}

TEST(ObserversTests, AHandlerMayCancelItselfWhileItRuns) {
    Observers observers;
    int calls = 0;
    ObserverToken self;
    // The handler removes its own registration in the middle of a notify, so the list must not
    // depend on its entries staying put while it calls them. The second notify finds nothing to
    // call.
    self = observers.add(testing::whileTestRuns([&] {
        ++calls;
        self.cancel();
    }));
    observers.notify();
    observers.notify();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(observers.isEmpty());
}

struct View {
    int updates = 0;
};

TEST(ObserversTests, AWeakHandlerDoesNothingOnceItsOwnerIsGone) {
    Observers observers;
    auto view = std::make_shared<View>();
    std::weak_ptr<View> watch = view;
    // Cancelled by another handler during the notify that also outlives the
    // view: without the weak reference this would touch a destroyed view.
    ObserverToken viewToken;
    auto killer = observers.add(testing::whileTestRuns([&] {
        viewToken.cancel();
        view.reset();
    }));
    // The list must not keep the view alive: the reset in the other handler has to drop the last
    // owner, which the expired weak pointer confirms.
    viewToken = observers.add(view, [](View& v) { ++v.updates; });
    observers.notify();
    EXPECT_TRUE(watch.expired());

    auto other = std::make_shared<View>();
    auto otherToken = observers.add(other, [](View& v) { ++v.updates; });
    // The first handler runs again, but its cancel and reset now have nothing left to act on. The
    // living view still gets its update, so a dead owner does not disturb the others.
    observers.notify();
    EXPECT_EQ(other->updates, 1);
}

TEST(ObserversTests, AMergedTokenCancelsEachRegistrationInOrder) {
    Observers a;
    Observers b;
    std::vector<std::string> cancelled;
    std::vector<ObserverToken> tokens;
    // Tokens made straight from a callback record when they are cancelled, which makes the order
    // visible; the third one shows that a real registration is removed too.
    tokens.push_back(ObserverToken([&] { cancelled.push_back("a"); }));
    tokens.push_back(ObserverToken([&] { cancelled.push_back("b"); }));
    int calls = 0;
    tokens.push_back(a.add(testing::whileTestRuns([&] { ++calls; })));
    auto merged = ObserverToken::merging(std::move(tokens));
    merged.cancel();
    // The second cancel must reach none of the merged tokens, or "a" and "b" would be recorded
    // twice.
    merged.cancel();
    a.notify();
    EXPECT_EQ(cancelled, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(a.isEmpty());
}

TEST(ObservableValueTests, OnlyARealChangeTellsTheObservers) {
    struct Case {
        const char* name;
        std::vector<int> assigned;
        int notices;
        int last;
    };
    // Each value is compared with the one held just before, not with the starting 5: going to 6
    // and back gives two notices, while three 7s in a row give one.
    const Case cases[] = {
        {"the same value again", {5, 5}, 0, 5},
        {"a change", {6}, 1, 6},
        {"a change and back", {6, 5}, 2, 5},
        {"a change, then the same again", {7, 7, 7}, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObservableValue<int> value(5);
        int notices = 0;
        // A value no case assigns, so a handler that never ran cannot look as if it had seen the
        // right one.
        int seen = -1;
        auto token = value.observe(testing::whileTestRuns([&] {
            ++notices;
            seen = value.get();  // the new value is stored before the notice
        }));
        for (int v : c.assigned) {
            value.set(v);
        }
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(value.get(), c.last);
        if (c.notices > 0) {
            EXPECT_EQ(seen, c.last);
        }
    }
}

TEST(ObservableValueTests, AnEqualValueIsStillStored) {
    // Equal by the comparison, yet not the same object: the new one is kept.
    struct Tagged {
        int value;
        std::string tag;
        // Ignores the tag, so two objects can be equal and still be told apart by the test.
        bool operator==(const Tagged& other) const { return value == other.value; }
    };
    ObservableValue<Tagged> value(Tagged{1, "old"});
    int notices = 0;
    auto token = value.observe(testing::whileTestRuns([&] { ++notices; }));
    // The false result means no change was noticed, not that the assignment was refused: the tag
    // read next is already the new one. Callers may rely on get() returning the latest object even
    // without a notice.
    EXPECT_FALSE(value.set(Tagged{1, "new"}));
    EXPECT_EQ(value.get().tag, "new");
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace quillmere
