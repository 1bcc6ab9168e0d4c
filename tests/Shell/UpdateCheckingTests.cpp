/*
 * Tests the updater from its build settings to what the user is shown. The first tests take the
 * parts alone: accepting a configuration, comparing versions, opening a signed feed and decoding a
 * key. The controller tests then join a real controller and engine to a fake fetcher, a fake
 * presenter, in-memory defaults and a manual executor. A check requests the feed and then its
 * signature, and the outcome reaches the presenter or stays in the controller as an available
 * version. Fetches wait in a queue, so a test has to release them, and timed checks need the wall
 * clock and the executor moved together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Shell/SignedFeedUpdater.h"
#include "App/Shell/UpdateConfiguration.h"
#include "App/Shell/UpdateController.h"
#include "App/Shell/UpdateFeed.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Shell/FeedSigner.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

// Takes seconds since the epoch of Date's clock, the form the fixture's clock uses. The cast is
// needed because a count held as a double does not convert implicitly to a coarser or integral
// duration.
UpdateChecking::Date dateOf(double seconds) {
    return UpdateChecking::Date(std::chrono::duration_cast<UpdateChecking::Date::duration>(
        std::chrono::duration<double>(seconds)));
}

using namespace std::chrono_literals;
using Info = UpdateConfiguration::InfoDictionary;
using Refusal = UpdateFeed::Refusal;

// The signature is served from this same address with ".sig" added.
constexpr const char* feedAddress = "https://updates.kestrova.com/quillmere/feed.json";

// Builds the exact bytes that get signed. The releases argument is pasted in as raw JSON, so "[]"
// makes a feed that offers nothing. The arguments are not escaped, so app must not contain quotes
// or backslashes.
std::string feedText(std::string_view app = "com.kestrova.quillmere", std::int64_t issued = 1000,
                     std::string_view releases =
                         R"([{"version": "2.0.0", "displayVersion": "2.0",
                              "page": "https://kestrova.com/quillmere/2.0", "notes": "Faster."}])") {
    return "{\"app\": \"" + std::string(app) + "\", \"issued\": " + std::to_string(issued) +
           ", \"releases\": " + std::string(releases) + "}";
}

// --- Configuration. ---

TEST(UpdateConfigurationTest, OnlyAnHttpsFeedWithAHostAndAKeyGiveAnUpdater) {
    struct Case {
        const char* name;
        Info info;
        bool configured;
    };
    // The rows vary whether a key is present, empty or of the wrong type. Whether a key decodes is
    // a separate question, tested with Ed25519PublicKey below.
    const std::string key = "MCowBQYDK2VwAyEAexample";
    const Case cases[] = {
        {"valid", {{"QuillmereFeedURL", std::string(feedAddress)}, {"QuillmerePublicEDKey", key}},
         true},
        {"with a port", {{"QuillmereFeedURL", std::string("https://h.example:8443/f")},
                         {"QuillmerePublicEDKey", key}}, true},
        {"plain http", {{"QuillmereFeedURL", std::string("http://updates.kestrova.com/f")},
                        {"QuillmerePublicEDKey", key}}, false},
        {"upper-case scheme", {{"QuillmereFeedURL", std::string("HTTPS://updates.kestrova.com/f")},
                               {"QuillmerePublicEDKey", key}}, false},
        {"no host", {{"QuillmereFeedURL", std::string("https:///feed.json")},
                     {"QuillmerePublicEDKey", key}}, false},
        {"no authority", {{"QuillmereFeedURL", std::string("https:feed.json")},
                          {"QuillmerePublicEDKey", key}}, false},
        {"untrimmed", {{"QuillmereFeedURL", std::string(" https://updates.kestrova.com/f")},
                       {"QuillmerePublicEDKey", key}}, false},
        {"bad port", {{"QuillmereFeedURL", std::string("https://h.example:x/f")},
                      {"QuillmerePublicEDKey", key}}, false},
        {"empty key", {{"QuillmereFeedURL", std::string(feedAddress)},
                       {"QuillmerePublicEDKey", std::string()}}, false},
        {"a number as the key", {{"QuillmereFeedURL", std::string(feedAddress)},
                                 {"QuillmerePublicEDKey", std::int64_t{42}}}, false},
        {"a number as the feed", {{"QuillmereFeedURL", 1.5}, {"QuillmerePublicEDKey", key}}, false},
        {"no key", {{"QuillmereFeedURL", std::string(feedAddress)}}, false},
        {"nothing", {}, false},
    };
    // Rejection shows as an empty optional, so a bad address, a missing entry and a value of the
    // wrong type all look the same to the caller.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto configuration = UpdateConfiguration::fromInfoDictionary(c.info);
        EXPECT_EQ(configuration.has_value(), c.configured);
    }
}

TEST(UpdateConfigurationTest, ABuildWithoutTheCacheVariablesHasNoUpdater) {
    // The outcome depends on how this build was configured, so the test applies only when the
    // build dictionary is empty.
    if (!UpdateConfiguration::buildInfoDictionary().empty()) {
        GTEST_SKIP() << "this build carries an update configuration";
    }
    EXPECT_EQ(UpdateConfiguration::fromBuild(), std::nullopt);
}

// --- The signed feed. ---

TEST(UpdateFeedTest, VersionsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        // The sign of a compared with b: 1 when a is newer, 0 when equal, -1 when older, and
        // nullopt when a text is not a valid version.
        std::optional<int> order;
    };
    const Case cases[] = {
        {"1.10.0", "1.9.9", 1}, {"1.2", "1.2.0", 0},   {"1.2.0", "1.2.1", -1},
        {"2", "10", -1},        {"1.2.3.4", "1.2.3", 1}, {"1.2.3.4.5", "1", std::nullopt},
        {"1..2", "1", std::nullopt}, {"1.2-beta", "1", std::nullopt}, {"", "1", std::nullopt},
        {"1234567", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateFeed::compareVersions(c.a, c.b), c.order);
    }
}

TEST(UpdateFeedTest, NothingIsReadBeforeTheSignatureHolds) {
    const testing::FeedSigner signer;
    // A second signer with its own key supplies a signature that is well formed but belongs to
    // someone else.
    const testing::FeedSigner stranger;
    const auto key = *Ed25519PublicKey::fromBase64(signer.publicKeyBase64());
    const std::string feed = feedText();
    const std::string signature = signer.sign(feed);

    std::string altered = feed;
    // Turns 2.0.0 into 3.0.0. The feed keeps its length and is still valid JSON, so the signature
    // is the one thing that can give the change away.
    altered[altered.find("2.0.0")] = '3';
    // Trailing spaces are legal in JSON and the whole text gets signed, which leaves its size as
    // the sole reason to refuse it.
    const std::string oversize = feedText("com.kestrova.quillmere", 1000, "[]") +
                                 std::string(UpdateFeed::maximumSize, ' ');
    // Returns the text with a good signature over it, so the feeds built below get past the
    // signature check and reach the later ones.
    auto signedBy = [&](const std::string& text) { return std::pair{text, signer.sign(text)}; };

    struct Case {
        const char* name;
        std::string bytes;
        std::string signature;
        std::optional<std::int64_t> lastIssued;
        // Holds either the refusal or, for a feed that opens, the display version on offer. An
        // empty string option means the feed was accepted but has nothing newer.
        std::variant<Refusal, std::optional<std::string>> expected;  // a refusal or the newer version
    };
    // The JSON stops in the middle of the object, yet its signature is good, so this must be
    // reported as malformed and not as badSignature.
    const auto [broken, brokenSignature] = signedBy("{\"app\": \"com.kestrova.quillmere\", ");
    const auto [httpPage, httpPageSignature] = signedBy(feedText(
        "com.kestrova.quillmere", 1000,
        R"([{"version": "2.0.0", "displayVersion": "2.0", "page": "http://kestrova.com/2.0"}])"));
    const auto [badVersion, badVersionSignature] = signedBy(feedText(
        "com.kestrova.quillmere", 1000,
        R"([{"version": "2.0-beta", "displayVersion": "2.0", "page": "https://kestrova.com/2"}])"));
    const auto [fractionIssued, fractionSignature] =
        signedBy(R"({"app": "com.kestrova.quillmere", "issued": 1.5, "releases": []})");
    const auto [otherApp, otherAppSignature] = signedBy(feedText("com.example.other"));
    // The test runs as version 1.0.0, so one release is equal to it and the other is older.
    // Neither counts as newer.
    const auto [older, olderSignature] = signedBy(feedText(
        "com.kestrova.quillmere", 1000,
        R"([{"version": "1.0.0", "displayVersion": "1.0", "page": "https://kestrova.com/1"},
            {"version": "0.9", "displayVersion": "0.9", "page": "https://kestrova.com/0.9"}])"));
    // The newest release sits in the middle, so picking the first or the last would fail.
    // Comparing as text would fail as well, since 1.9 sorts after 1.10 there.
    const auto [several, severalSignature] = signedBy(feedText(
        "com.kestrova.quillmere", 1000,
        R"([{"version": "1.2", "displayVersion": "1.2", "page": "https://kestrova.com/1.2"},
            {"version": "1.10", "displayVersion": "1.10", "page": "https://kestrova.com/1.10"},
            {"version": "1.9", "displayVersion": "1.9", "page": "https://kestrova.com/1.9"}])"));

    // The feed is issued at 1000. A last seen date of 1000 still lets it through, so the same feed
    // can be read again, while 1001 makes it a replay.
    const Case cases[] = {
        {"valid", feed, signature, std::nullopt, std::optional<std::string>("2.0")},
        {"valid, issued as late as the last seen", feed, signature, 1000,
         std::optional<std::string>("2.0")},
        {"altered after signing", altered, signature, std::nullopt, Refusal::badSignature},
        {"signed with another key", feed, stranger.sign(feed), std::nullopt, Refusal::badSignature},
        {"truncated feed", feed.substr(0, feed.size() - 1), signature, std::nullopt,
         Refusal::badSignature},
        {"truncated signature", feed, signature.substr(0, 63), std::nullopt, Refusal::badSignature},
        {"no signature", feed, "", std::nullopt, Refusal::badSignature},
        {"oversize, even when signed", oversize, signer.sign(oversize), std::nullopt,
         Refusal::oversize},
        {"not newer", older, olderSignature, std::nullopt, std::optional<std::string>()},
        {"the newest of several", several, severalSignature, std::nullopt,
         std::optional<std::string>("1.10")},
        {"another app", otherApp, otherAppSignature, std::nullopt, Refusal::otherApp},
        {"replayed older feed", feed, signature, 1001, Refusal::replayed},
        {"malformed JSON after a valid signature", broken, brokenSignature, std::nullopt,
         Refusal::malformed},
        {"an http page after a valid signature", httpPage, httpPageSignature, std::nullopt,
         Refusal::malformed},
        {"a bad version after a valid signature", badVersion, badVersionSignature, std::nullopt,
         Refusal::malformed},
        {"a fraction as the date", fractionIssued, fractionSignature, std::nullopt,
         Refusal::malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected variant decides which kind of outcome is required, and the wrong kind stops
        // the test before std::get could throw.
        const auto outcome = UpdateFeed::open(c.bytes, c.signature, key, "1.0.0", c.lastIssued);
        if (const auto* refusal = std::get_if<Refusal>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
            EXPECT_EQ(std::get<Refusal>(outcome), *refusal);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<UpdateFeed::Opened>(outcome));
        const auto& opened = std::get<UpdateFeed::Opened>(outcome);
        const auto& version = std::get<std::optional<std::string>>(c.expected);
        // The release is chosen by its version but checked by its display version, so 2.0.0
        // appears here as "2.0".
        EXPECT_EQ(opened.newer ? std::optional(opened.newer->displayVersion) : std::nullopt,
                  version);
    }
}

TEST(UpdateFeedTest, KeysMustBeBase64OfThirtyTwoBytes) {
    const testing::FeedSigner signer;
    const std::string good = signer.publicKeyBase64();
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // Thirty-two bytes take 44 base64 characters, the last one padding. Dropping four leaves 40,
    // or 29 bytes. The line break replaces one character and the asterisk row is also 44 long, so
    // both have the right length and fail on their content. Sixty-four letters decode cleanly, but
    // to 48 bytes.
    const Case cases[] = {
        {"valid", good, true},
        {"empty", "", false},
        {"short", good.substr(4), false},
        {"with a line break", good.substr(0, 20) + "\n" + good.substr(21), false},
        {"not base64", std::string(43, '*') + "=", false},
        {"48 bytes", std::string(64, 'A'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ed25519PublicKey::fromBase64(c.text).has_value(), c.valid);
    }
}

// --- The engine and the controller. ---

// Answers fetches from a table of bodies; a fetch of an address it does not
// know fails. Answers wait until the test releases them.
class FakeFetcher final : public FeedFetching {
public:
    std::map<std::string, Response> answers;
    std::vector<std::string> requested;
    // Completions in the order they were requested, run by answerAll.
    std::deque<std::function<void()>> pending;

    // The response is settled when the request is made, so a later change to the answers table
    // does not affect a fetch already waiting. The completion is never called from inside fetch,
    // which lets a test look at the state while a check is running.
    void fetch(const std::string& address, std::size_t maximumBytes,
               std::function<void(Response)> completion) override {
        requested.push_back(address);
        Response response;
        if (auto it = answers.find(address); it != answers.end()) {
            response = it->second;
            // A body over the caller's limit is replaced by a response with no body, marked as too
            // large. A body exactly at the limit passes.
            if (response.body && response.body->size() > maximumBytes) {
                response = Response{std::nullopt, true, "too large"};
            }
        } else {
            response.error = "Connection refused";
        }
        pending.push_back([completion = std::move(completion), response] { completion(response); });
    }

    // Runs every answer, including those its answers cause.
    void answerAll() {
        while (!pending.empty()) {
            // The entry leaves the queue before it runs, because its completion may call fetch and
            // add another. That is how the signature request gets answered in the same call as the
            // feed.
            auto next = std::move(pending.front());
            pending.pop_front();
            next();
        }
    }
};

// Records what would be put in front of the user as short strings, so a test can compare the whole
// sequence at once.
class FakePresenter final : public UpdatePresenting {
public:
    bool active = true;
    int activations = 0;
    std::vector<std::string> shown;  // "update 2.0", "up to date 1.0.0", "failure …"
    // The callback from the latest update shown. A test calls it to act as the user dealing with
    // the offer, and it is empty until an update has been shown.
    std::function<void()> dismiss;

    bool appIsActive() const override { return active; }
    // Counts the call and leaves active unchanged, so a test that sets active to false keeps an
    // inactive app even after a user check.
    void activateApp() override { ++activations; }
    void showUpdate(const UpdateRelease& release, const std::string&,
                    std::function<void()> dismissed) override {
        shown.push_back("update " + release.displayVersion);
        dismiss = std::move(dismissed);
    }
    void showUpToDate(const std::string& version) override {
        shown.push_back("up to date " + version);
    }
    void showFailure(const std::string& sentence) override { shown.push_back("failure " + sentence); }
};

class UpdateControllerTest : public ::testing::Test {
protected:
    // Must stay ahead of info, whose initialiser asks the signer for its public key, since members
    // are initialised in the order they are declared.
    testing::FeedSigner signer;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    // Wall time in seconds, as the engine reads it. The executor keeps a time of its own, and
    // adding to this value alone does not make any timer fire.
    double clock = 1'800'000'000;
    std::shared_ptr<SignedFeedUpdater> engine;
    Info info{{"QuillmereFeedURL", std::string(feedAddress)},
              {"QuillmerePublicEDKey", signer.publicKeyBase64()}};

    // Signs exactly the bytes it serves, so the pair is valid. A test that wants a bad signature
    // replaces the second entry afterwards.
    void serve(const std::string& feed) {
        fetcher->answers[feedAddress] = {feed, false, ""};
        fetcher->answers[std::string(feedAddress) + ".sig"] = {signer.sign(feed), false, ""};
    }

    std::shared_ptr<UpdateController> makeController() {
        return UpdateController::make(
            [this](std::weak_ptr<SignedFeedUpdater::Delegate> delegate) {
                // The dependencies are filled in when the controller calls this factory, so a test
                // that changes info must do so before makeController. The clock is passed as a
                // function and read afresh each time, so later changes to it are seen.
                SignedFeedUpdater::Dependencies deps;
                deps.info = info;
                deps.currentVersion = "1.0.0";
                deps.fetcher = fetcher;
                deps.presenter = presenter;
                deps.main = main;
                deps.defaults = defaults;
                deps.now = [this] { return clock; };
                // The fixture keeps the engine too, so that a test can compare the engine's own
                // setting with the controller's.
                engine = SignedFeedUpdater::make(std::move(deps), std::move(delegate));
                return engine;
            },
            [this] { presenter->activateApp(); });
    }

    // Lets virtual (and wall) time pass, answering every fetch at once.
    void pass(std::chrono::seconds duration) {
        // Time moves in steps of ten seconds, so a duration that is not a multiple is rounded up:
        // 25 seconds would pass as 30.
        const auto step = 10s;
        for (auto elapsed = 0s; elapsed < duration; elapsed += step) {
            // The wall clock moves first, so a timer that fires during advance already reads the
            // new time. Answers come last and finish in the same step any check that the timer
            // started.
            clock += static_cast<double>(step.count());
            main->advance(step);
            fetcher->answerAll();
        }
    }
};

TEST_F(UpdateControllerTest, AnUnusableKeyLeavesAnInertController) {
    LogCapture logs;
    // The text is present and not empty, but it does not decode to a key, so the failure appears
    // when the updater starts. The log capture already exists at that point and catches the
    // message.
    info["QuillmerePublicEDKey"] = std::string("not a key");
    auto controller = makeController();
    EXPECT_TRUE(controller->isInert());
    EXPECT_TRUE(logs.contains(
        LogLevel::error,
        "Updater did not start: The update key is not a base64 Ed25519 public key."));
    EXPECT_FALSE(controller->canCheckForUpdates());

    controller->checkForUpdates();
    EXPECT_EQ(presenter->activations, 0) << "does not bring the app forward";
    EXPECT_TRUE(fetcher->requested.empty());

    // The controller remembers the new value for this run, but nothing is written to the defaults
    // when the updater did not start.
    controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(controller->automaticallyChecksForUpdates()) << "only stored";
    EXPECT_EQ(defaults->writes(), 0);
}

TEST_F(UpdateControllerTest, AUserCheckBringsTheAppForwardAndOffersTheNewerRelease) {
    serve(feedText());
    auto controller = makeController();
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_EQ(controller->lastCheck(), std::nullopt);

    controller->checkForUpdates();
    EXPECT_EQ(presenter->activations, 1);
    EXPECT_FALSE(controller->canCheckForUpdates()) << "while the check runs";
    // A second request while the first is waiting must not fetch again. The count is still one
    // because the signature is requested after the feed has arrived.
    controller->checkForUpdates();
    EXPECT_EQ(fetcher->requested.size(), 1u) << "one check at a time";

    // Moving the clock between the request and the answer shows which moment is recorded:
    // lastCheck must equal the time of the answer, two seconds after the start.
    clock += 2;
    fetcher->answerAll();
    EXPECT_EQ(fetcher->requested,
              (std::vector<std::string>{feedAddress, std::string(feedAddress) + ".sig"}));
    EXPECT_EQ(presenter->shown, (std::vector<std::string>{"update 2.0"}));
    EXPECT_EQ(controller->availableVersion(), std::nullopt) << "shown, not left for later";
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_EQ(controller->lastCheck(), dateOf(clock));
}

TEST_F(UpdateControllerTest, UserChecksReportEveryOutcome) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string shown;
    };
    // Signs the right text with the wrong key, so in that row the feed itself is intact and the
    // signature alone is at fault.
    const testing::FeedSigner stranger;
    const Case cases[] = {
        {"up to date",
         [&] { serve(feedText("com.kestrova.quillmere", 1000, "[]")); }, "up to date 1.0.0"},
        {"unreachable", [&] { fetcher->answers.clear(); },
         "failure The update feed could not be downloaded: Connection refused"},
        {"not signed by us",
         [&] {
             serve(feedText());
             fetcher->answers[std::string(feedAddress) + ".sig"].body = stranger.sign(feedText());
         },
         "failure The update feed is not signed with Quillmere's key."},
        {"too large",
         [&] { serve(feedText() + std::string(UpdateFeed::maximumSize, ' ')); },
         "failure The update feed is larger than 64 KB."},
    };
    // The feeds served here are all issued at 1000, and an equal date is accepted, so no row can
    // fail as a replay of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->shown.clear();
        fetcher->answers.clear();
        c.arrange();
        auto controller = makeController();
        controller->checkForUpdates();
        fetcher->answerAll();
        EXPECT_EQ(presenter->shown, (std::vector<std::string>{c.shown}));
        EXPECT_TRUE(controller->canCheckForUpdates());
        EXPECT_EQ(controller->availableVersion(), std::nullopt);
    }
}

TEST_F(UpdateControllerTest, ABackgroundFindWhileInactiveWaitsForTheUser) {
    serve(feedText());
    // Stored before the controller is made, as if the user had turned automatic checks on in an
    // earlier run.
    defaults->setBoolean(SignedFeedUpdater::automaticChecksKey, true);
    auto controller = makeController();
    int notices = 0;
    auto token = controller->observe(testing::whileTestRuns([&] { ++notices; }));
    presenter->active = false;

    // The first automatic check is due a minute after start. Fifty seconds must bring no request,
    // and twenty more make seventy, by which time the feed and its signature have both been
    // fetched.
    pass(50s);
    EXPECT_TRUE(fetcher->requested.empty()) << "no sooner than a minute after start";
    pass(20s);
    EXPECT_EQ(fetcher->requested.size(), 2u);
    EXPECT_EQ(controller->availableVersion(), "2.0");
    EXPECT_TRUE(presenter->shown.empty()) << "not put in front of the user";
    EXPECT_GT(notices, 0);
    const auto checkedAt = controller->lastCheck();
    ASSERT_TRUE(checkedAt);

    // The menu's "Update to Quillmere 2.0…" asks for a check; the offer is
    // shown, and dealing with it ends the quiet offer.
    controller->checkForUpdates();
    fetcher->answerAll();
    EXPECT_EQ(presenter->shown, (std::vector<std::string>{"update 2.0"}));
    EXPECT_EQ(controller->availableVersion(), "2.0");
    presenter->dismiss();
    EXPECT_EQ(controller->availableVersion(), std::nullopt);
    token.cancel();
}

// The presenter is active by default, and that is the difference from the test before: the same
// background find goes straight to the user and leaves no version waiting.
TEST_F(UpdateControllerTest, ABackgroundFindWhileActiveIsShownAtOnce) {
    serve(feedText());
    defaults->setBoolean(SignedFeedUpdater::automaticChecksKey, true);
    auto controller = makeController();
    pass(70s);
    EXPECT_EQ(presenter->shown, (std::vector<std::string>{"update 2.0"}));
    EXPECT_EQ(controller->availableVersion(), std::nullopt);
}

TEST_F(UpdateControllerTest, AutomaticChecksRunAtMostOnceADay) {
    serve(feedText("com.kestrova.quillmere", 1000, "[]"));
    defaults->setBoolean(SignedFeedUpdater::automaticChecksKey, true);
    // The last check was an hour ago, in an earlier run.
    defaults->setInteger(SignedFeedUpdater::lastCheckKey, static_cast<std::int64_t>(clock) - 3600);
    auto controller = makeController();
    // With the last check an hour old, the next is due after 23 hours. This stops ten seconds
    // short of that.
    pass(23h - 10s);
    EXPECT_TRUE(fetcher->requested.empty());
    // Now 23 hours and ten seconds after the start, so one check has run and made two requests,
    // for the feed and the signature.
    pass(20s);
    EXPECT_EQ(fetcher->requested.size(), 2u);
    // The day is counted anew from that check, so the next is due at about 47 hours. This stops at
    // 47 hours less ten seconds, and the 30 seconds after it cross the mark and bring the total to
    // four.
    pass(24h - 20s);
    EXPECT_EQ(fetcher->requested.size(), 2u);
    pass(30s);
    EXPECT_EQ(fetcher->requested.size(), 4u);
    EXPECT_TRUE(presenter->shown.empty()) << "a quiet check that found nothing shows nothing";
}

TEST_F(UpdateControllerTest, FailedBackgroundChecksAreQuietAndWaitADay) {
    // Nothing is served, so the feed request fails and no signature is asked for. That is why the
    // count is one here and not two.
    defaults->setBoolean(SignedFeedUpdater::automaticChecksKey, true);
    auto controller = makeController();
    pass(70s);
    EXPECT_EQ(fetcher->requested.size(), 1u);
    EXPECT_TRUE(presenter->shown.empty());
    // The failed attempt must hold back the next one just as a successful check would. Twelve
    // hours without a second request rule out an early retry.
    pass(12h);
    EXPECT_EQ(fetcher->requested.size(), 1u);
}

TEST_F(UpdateControllerTest, AutomaticChecksAreOffUntilTurnedOn) {
    serve(feedText());
    auto controller = makeController();
    EXPECT_FALSE(controller->automaticallyChecksForUpdates());
    // The feed on offer has a newer release, so a check would have something to find. Two full
    // days would also be long enough for a daily check to run.
    pass(48h);
    EXPECT_TRUE(fetcher->requested.empty()) << "nothing leaves the machine unasked";
}

TEST_F(UpdateControllerTest, TheSettingIsWrittenOnceAndOnlyOnChange) {
    auto controller = makeController();
    // Taken after the controller exists, so that any writes made at start-up do not count.
    const int before = defaults->writes();
    controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(defaults->writes(), before + 1);
    EXPECT_TRUE(engine->automaticallyChecksForUpdates());
    // Setting the value it already has must not write again, while each real change costs one
    // write and reaches the engine as well.
    controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(defaults->writes(), before + 1);
    controller->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(defaults->writes(), before + 2);
    EXPECT_FALSE(engine->automaticallyChecksForUpdates());
}

TEST_F(UpdateControllerTest, AReplayedFeedIsRefusedAfterANewerOne) {
    serve(feedText("com.kestrova.quillmere", 2000, "[]"));
    auto controller = makeController();
    controller->checkForUpdates();
    fetcher->answerAll();
    // This feed carries a good signature and offers 2.0.0, but it was issued at 1000 and the one
    // before at 2000. It must be refused for its date, or an old feed could be served again in
    // place of a newer one.
    serve(feedText("com.kestrova.quillmere", 1000));
    controller->checkForUpdates();
    fetcher->answerAll();
    EXPECT_EQ(presenter->shown,
              (std::vector<std::string>{"up to date 1.0.0",
                                        "failure The update feed is older than one already seen."}));
}

}  // namespace
}  // namespace quillmere
