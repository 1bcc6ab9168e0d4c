#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/UserDefaults.h"
#include "App/Shell/Ed25519PublicKey.h"
#include "App/Shell/FeedFetching.h"
#include "App/Shell/UpdateConfiguration.h"
#include "App/Shell/UpdateFeed.h"
#include "App/Shell/UpdatePresenting.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// The app's own update engine, as far as Linux allows: it reads the signed
// release feed, offers a newer release as a link to its page, and never
// downloads, runs or installs anything else.
//
// It reads the feed address and key from the information dictionary itself,
// checks at the user's request and, when automatic checks are on, at most
// once a day (the first no sooner than a minute after start); the dates and
// the setting live in the user defaults under "updates.*". A check fetches
// the feed and its signature, verifies the signature over the exact bytes and
// only then reads the feed (UpdateFeed).
//
// Its delegate decides, for an update found by a scheduled check, whether the
// engine shows it itself or leaves it to the app's quiet offers.
//
// Main thread only; fetches complete on the main thread and hold the engine
// weakly.
class SignedFeedUpdater : public std::enable_shared_from_this<SignedFeedUpdater> {
    struct PassKey {};

public:
    static constexpr auto checkInterval = std::chrono::hours(24);
    static constexpr auto firstCheckDelay = std::chrono::minutes(1);
    static constexpr std::size_t maximumSignatureSize = 1024;
    static constexpr const char* automaticChecksKey = "updates.automaticChecks";
    static constexpr const char* lastCheckKey = "updates.lastCheck";
    static constexpr const char* lastIssuedKey = "updates.lastIssued";

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Every cycle, with or without an error.
        virtual void updaterDidFinishUpdateCycle() = 0;
        virtual bool supportsGentleScheduledUpdateReminders() = 0;
        // For an update found by a scheduled check: whether the engine shows
        // it now, told whether the app has the user's focus.
        virtual bool shouldHandleShowingScheduledUpdate(bool immediateFocus) = 0;
        // Whether the engine shows `release` itself.
        virtual void willHandleShowingUpdate(bool handleShowingUpdate,
                                             const UpdateRelease& release) = 0;
        virtual void didReceiveUserAttention() = 0;
        virtual void willFinishUpdateSession() = 0;
    };

    class StartError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Dependencies {
        UpdateConfiguration::InfoDictionary info;
        std::string currentVersion;
        std::shared_ptr<FeedFetching> fetcher;
        std::shared_ptr<UpdatePresenting> presenter;
        std::shared_ptr<MainExecutor> main;
        std::shared_ptr<UserDefaults> defaults;
        // Seconds since 1970.
        std::function<double()> now;
    };

    static std::shared_ptr<SignedFeedUpdater> make(Dependencies dependencies,
                                                   std::weak_ptr<Delegate> delegate);
    SignedFeedUpdater(PassKey, Dependencies dependencies, std::weak_ptr<Delegate> delegate);
    ~SignedFeedUpdater();
    SignedFeedUpdater(const SignedFeedUpdater&) = delete;
    SignedFeedUpdater& operator=(const SignedFeedUpdater&) = delete;

    // Reads the configuration and the key and arms the automatic check.
    // Throws StartError when either is missing or unusable; the engine then
    // stays inert.
    void start();

    // False until started and while a check runs.
    ObservableValue<bool>& canCheckForUpdates() { return canCheck_; }
    // When the last check finished, in seconds since 1970.
    std::optional<double> lastUpdateCheckDate() const;
    bool automaticallyChecksForUpdates() const;
    // Stores the setting and arms or disarms the automatic check.
    void setAutomaticallyChecksForUpdates(bool on);

    // A check the user asked for: its result, whatever it is, is shown.
    void checkForUpdates();
    // Arms the automatic check anew from the stored date, as after the clock
    // changed or the machine woke.
    void reschedule();

private:
    enum class Origin { user, scheduled };

    void check(Origin origin);
    void fetched(std::uint64_t cycle, Origin origin, FeedFetching::Response feed,
                 FeedFetching::Response signature);
    void finish(Origin origin, const std::optional<std::string>& failure);
    void offer(Origin origin, const UpdateRelease& release);

    Dependencies deps_;
    std::weak_ptr<Delegate> delegate_;
    Logger logger_;
    std::optional<UpdateConfiguration> configuration_;
    std::optional<Ed25519PublicKey> key_;
    bool started_ = false;
    bool checking_ = false;
    std::uint64_t cycle_ = 0;
    std::optional<DelayedTaskHandle> timer_;
    double startedAt_ = 0;
    ObservableValue<bool> canCheck_{false};
};

}  // namespace quillmere
