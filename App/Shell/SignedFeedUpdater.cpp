/*
 * Runs update checks against a feed and its separate signature, on request or by timer, and hands
 * a newer release to the presenter. start() has to succeed first: it loads the feed address and
 * key that later steps use unguarded. A check goes from check() through two downloads to
 * fetched(), which refuses or accepts the feed, then to finish(), which records the time, frees
 * the updater and reschedules. checking_ allows one check at a time, and cycle_ ties late answers
 * to their check. The fetch and timer closures hold the updater weakly, so releasing it ends the
 * chain.
 */
#include "App/Shell/SignedFeedUpdater.h"

#include <algorithm>
#include <cmath>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

double seconds(std::chrono::seconds duration) { return static_cast<double>(duration.count()); }

}  // namespace

std::shared_ptr<SignedFeedUpdater> SignedFeedUpdater::make(Dependencies dependencies,
                                                           std::weak_ptr<Delegate> delegate) {
    return std::make_shared<SignedFeedUpdater>(PassKey{}, std::move(dependencies),
                                               std::move(delegate));
}

SignedFeedUpdater::SignedFeedUpdater(PassKey, Dependencies dependencies,
                                     std::weak_ptr<Delegate> delegate)
    : deps_(std::move(dependencies)),
      delegate_(std::move(delegate)),
      logger_(LogSubsystem::app, "updates") {}

SignedFeedUpdater::~SignedFeedUpdater() {
    if (timer_) {
        timer_->cancel();
    }
}

void SignedFeedUpdater::start() {
    if (started_) {
        return;
    }
    configuration_ = UpdateConfiguration::fromInfoDictionary(deps_.info);
    if (!configuration_) {
        throw StartError("The build carries no valid update feed address and key.");
    }
    key_ = Ed25519PublicKey::fromBase64(configuration_->publicKey);
    if (!key_) {
        throw StartError("The update key is not a base64 Ed25519 public key.");
    }
    // Set only after the address and key have parsed, so a start() that threw leaves the updater
    // idle and can be called again.
    started_ = true;
    startedAt_ = deps_.now();
    canCheck_.set(true);
    reschedule();
}

std::optional<double> SignedFeedUpdater::lastUpdateCheckDate() const {
    if (!deps_.defaults->storedValue(lastCheckKey)) {
        return std::nullopt;
    }
    return static_cast<double>(deps_.defaults->integer(lastCheckKey));
}

bool SignedFeedUpdater::automaticallyChecksForUpdates() const {
    return deps_.defaults->boolean(automaticChecksKey);
}

void SignedFeedUpdater::setAutomaticallyChecksForUpdates(bool on) {
    deps_.defaults->setBoolean(automaticChecksKey, on);
    reschedule();
}

void SignedFeedUpdater::checkForUpdates() { check(Origin::user); }

void SignedFeedUpdater::reschedule() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    if (!started_ || !automaticallyChecksForUpdates()) {
        return;
    }
    // Worked with a first delay of 10 s, an interval of 100 s and a start just now at 1000: a last
    // check at 950 gives 50; one at 800 is overdue by 100, so the first delay of 10 wins; one at
    // 5000 is cut from 4100 to 100.
    const double now = deps_.now();
    const double earliest = startedAt_ + seconds(firstCheckDelay) - now;
    double delay = earliest;
    if (const auto last = lastUpdateCheckDate()) {
        // A date in the future (the clock went back) waits one interval at
        // most, never the distance to that date.
        delay = std::max(earliest, std::min(*last + seconds(checkInterval) - now,
                                            seconds(checkInterval)));
    }
    // Long after start() the delay can come out negative, for instance when automatic checks are
    // switched on late; the check is then posted with no wait.
    delay = std::max(delay, 0.0);
    timer_ = deps_.main->postAfter(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay)),
        [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                // This timer has fired, so it is dropped before the check. If another check is
                // running, check() returns at once and that one's finish() reschedules.
                self->timer_.reset();
                self->check(Origin::scheduled);
            }
        });
}

void SignedFeedUpdater::check(Origin origin) {
    if (!started_ || checking_) {
        return;
    }
    checking_ = true;
    canCheck_.set(false);
    const std::uint64_t cycle = ++cycle_;
    const std::string feedURL = configuration_->feedURL;
    deps_.fetcher->fetch(
        feedURL, UpdateFeed::maximumSize,
        [weak = weak_from_this(), cycle, origin, feedURL](FeedFetching::Response feed) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // fetched() tests the feed before the signature, so the empty response passed here
            // goes unread.
            if (!feed.body) {
                self->fetched(cycle, origin, std::move(feed), {});
                return;
            }
            self->deps_.fetcher->fetch(
                feedURL + UpdateFeed::signatureSuffix, maximumSignatureSize,
                [weak, cycle, origin, feed = std::move(feed)](FeedFetching::Response signature) {
                    if (auto self = weak.lock()) {
                        self->fetched(cycle, origin, feed, std::move(signature));
                    }
                });
        });
}

void SignedFeedUpdater::fetched(std::uint64_t cycle, Origin origin, FeedFetching::Response feed,
                                FeedFetching::Response signature) {
    // checking_ also turns away a second answer for a check that has already finished, whose cycle
    // number would still match.
    if (cycle != cycle_ || !checking_) {
        return;
    }
    if (feed.oversize) {
        finish(origin, std::string(UpdateFeed::sentence(UpdateFeed::Refusal::oversize)));
        return;
    }
    if (!feed.body) {
        finish(origin, "The update feed could not be downloaded: " + feed.error);
        return;
    }
    if (!signature.body) {
        // A signature that is too long is no signature of ours.
        finish(origin, signature.oversize
                           ? std::string(UpdateFeed::sentence(UpdateFeed::Refusal::badSignature))
                           : "The update feed's signature could not be downloaded: " +
                                 signature.error);
        return;
    }
    std::optional<std::int64_t> lastIssued;
    if (deps_.defaults->storedValue(lastIssuedKey)) {
        lastIssued = deps_.defaults->integer(lastIssuedKey);
    }
    const auto outcome =
        UpdateFeed::open(*feed.body, *signature.body, *key_, deps_.currentVersion, lastIssued);
    if (const auto* refusal = std::get_if<UpdateFeed::Refusal>(&outcome)) {
        finish(origin, std::string(UpdateFeed::sentence(*refusal)));
        return;
    }
    const auto& opened = std::get<UpdateFeed::Opened>(outcome);
    // Stored only for an accepted feed, so a refused one cannot move the value that the next
    // open() is given.
    deps_.defaults->setInteger(lastIssuedKey, opened.issued);
    // Finishing comes before the presenter is asked to show a result, so the updater can already
    // check again while an update is on show.
    finish(origin, std::nullopt);
    if (opened.newer) {
        logger_.info("Update found: {}", opened.newer->displayVersion);
        offer(origin, *opened.newer);
    } else if (origin == Origin::user) {
        deps_.presenter->showUpToDate(deps_.currentVersion);
    }
}

// A live check has to end here whatever its result, or checking_ stays set and later checks are
// refused. A failed check is dated too, so the next scheduled one waits a normal interval. The
// date is written before reschedule() reads it back.
void SignedFeedUpdater::finish(Origin origin, const std::optional<std::string>& failure) {
    deps_.defaults->setInteger(lastCheckKey, static_cast<std::int64_t>(std::floor(deps_.now())));
    checking_ = false;
    canCheck_.set(true);
    if (failure) {
        logger_.warning("Update check failed: {}", *failure);
        if (origin == Origin::user) {
            deps_.presenter->showFailure(*failure);
        }
    }
    if (auto delegate = delegate_.lock()) {
        delegate->updaterDidFinishUpdateCycle();
    }
    reschedule();
}

// Only a scheduled check lets a delegate that supports gentle reminders take over the showing; a
// user's check goes to the presenter. The delegate hears willHandleShowingUpdate() either way. If
// it takes over, the closure below is not handed out, so the attention and session-end calls do
// not come from here.
void SignedFeedUpdater::offer(Origin origin, const UpdateRelease& release) {
    auto delegate = delegate_.lock();
    bool showItself = true;
    if (origin == Origin::scheduled && delegate &&
        delegate->supportsGentleScheduledUpdateReminders()) {
        showItself = delegate->shouldHandleShowingScheduledUpdate(deps_.presenter->appIsActive());
    }
    if (delegate) {
        delegate->willHandleShowingUpdate(showItself, release);
    }
    if (!showItself) {
        return;
    }
    deps_.presenter->showUpdate(release, deps_.currentVersion, [weak = delegate_] {
        if (auto delegate = weak.lock()) {
            delegate->didReceiveUserAttention();
            delegate->willFinishUpdateSession();
        }
    });
}

}  // namespace quillmere
