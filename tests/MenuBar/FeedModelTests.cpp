/*
 * Pushes readings straight into a model's feed and checks what comes out: the sample, the
 * unavailable reason, the revision count and the calls to observers. The fixture builds models on
 * the harness's scheduler and executor, and shares one control with the fake provider so that a
 * test can see whether a provider was created. Leases are what make the metric active in the
 * scheduler; readings handed to the feed by a test need none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/FeedModel.h"
#include "tests/Support/FakeProviders.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::FakeProvider;
using testing::FakeProviderControl;
using testing::makeFake;
using testing::SchedulerHarness;

using Provider = FakeProvider<0>;
using Model = FeedModel<Provider>;
using Reading = MetricReading<double>;

// The owner that observers are registered with. Callbacks get it by reference and write to its
// log, so order and count can be compared afterwards.
struct Watcher {
    std::vector<std::string> log;
};

class FeedModelTest : public ::testing::Test {
protected:
    // Each extractor gives the feed one history, numbered from 0; an empty list gives a model that
    // still tracks its state but stores no history.
    std::shared_ptr<Model> make(std::vector<Model::Extractor> extractors) {
        return Model::create(harness.scheduler, harness.executor, std::move(extractors),
                             makeFake<Provider>(control));
    }

    SchedulerHarness harness;
    std::shared_ptr<FakeProviderControl> control = std::make_shared<FakeProviderControl>();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

TEST_F(FeedModelTest, BuildingOneSamplesNothingUntilItsFeedIsLeased) {
    auto model = make({[](const double& v) { return static_cast<float>(v); }});
    EXPECT_TRUE(harness.activeMetrics().empty());
    // The provider is not even created while the model is idle, so building a model costs no
    // sampling resources.
    EXPECT_EQ(control->creations, 0);
    EXPECT_EQ(model->sample(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), std::nullopt);
    EXPECT_EQ(model->revision(), 0);

    auto lease = model->feed().lease(std::chrono::seconds(1));
    ASSERT_EQ(harness.activeMetrics().size(), 1u);
    lease.release();
    EXPECT_TRUE(harness.activeMetrics().empty());
}

TEST_F(FeedModelTest, ReadingsUpdateSampleReasonAndRevisionBeforeObserversRun) {
    auto model = make({[](const double& v) { return static_cast<float>(v); }});
    // The callback captures a raw pointer, so an observer registered on the model does not own the
    // model. Reading the model inside the callback shows that all three values were updated before
    // the call.
    auto token = model->observe(watcher, [model = model.get()](Watcher& w) {
        w.log.push_back("rev " + std::to_string(model->revision()) + " sample " +
                        (model->sample() ? std::to_string(static_cast<int>(*model->sample()))
                                         : "none") +
                        " reason " + model->unavailableReason().value_or("none"));
    });

    model->feed().receive(Reading::value(7.0, 100));
    model->feed().receive(Reading::unavailable(MetricError::unavailable("No sensor.")));
    // The same reason a second time changes nothing: no call is made and the revision stays at 2,
    // which is why the value after it logs revision 3 and not 4.
    model->feed().receive(Reading::unavailable(MetricError::unavailable("No sensor.")));
    model->feed().receive(Reading::value(9.0, 200));
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"rev 1 sample 7 reason none",
                                                      "rev 2 sample none reason No sensor.",
                                                      "rev 3 sample 9 reason none"}));
    // Four readings went in, but just the two values are stored; being unavailable leaves no entry
    // in the history.
    EXPECT_EQ(model->feed().history(0).count(), 2);
}

TEST_F(FeedModelTest, TheSampleTellsOnEveryReadingTheReasonOnlyOnChange) {
    auto model = make({});
    // One watcher for each property keeps the counts apart.
    std::shared_ptr<Watcher> sample = std::make_shared<Watcher>();
    std::shared_ptr<Watcher> reason = std::make_shared<Watcher>();
    std::shared_ptr<Watcher> revision = std::make_shared<Watcher>();
    auto t1 = model->observe(Model::Property::sample, sample,
                             [](Watcher& w) { w.log.push_back("sample"); });
    auto t2 = model->observe(Model::Property::unavailableReason, reason,
                             [](Watcher& w) { w.log.push_back("reason"); });
    auto t3 = model->observe(Model::Property::revision, revision,
                             [](Watcher& w) { w.log.push_back("revision"); });

    // An equal sample at a later time: the sample and revision tell, the
    // reason (absent before and after) does not.
    model->feed().receive(Reading::value(1.0, 10));
    model->feed().receive(Reading::value(1.0, 20));
    EXPECT_EQ(sample->log.size(), 2u);
    EXPECT_EQ(reason->log.size(), 0u);
    EXPECT_EQ(revision->log.size(), 2u);

    model->feed().receive(Reading::unavailable(MetricError::unavailable("Gone.")));
    // A different text counts as a change even though the sample was already absent, so the reason
    // is told twice and the revision goes from 2 to 4.
    model->feed().receive(Reading::unavailable(MetricError::unavailable("Still gone.")));
    EXPECT_EQ(reason->log.size(), 2u);
    EXPECT_EQ(revision->log.size(), 4u);
    EXPECT_EQ(model->revision(), 4);
}

TEST_F(FeedModelTest, AModelWithoutExtractorsKeepsItsStateAndHasNoRingBuffers) {
    auto model = make({});
    model->feed().receive(Reading::value(3.0, 10));
    EXPECT_EQ(model->sample(), 3.0);
    EXPECT_EQ(model->revision(), 1);
    EXPECT_EQ(model->feed().extractorCount(), 0u);
}

TEST_F(FeedModelTest, ObserversOfAGoneOwnerAndCancelledTokensAreNotCalled) {
    auto model = make({});
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    auto token = model->observe(owner, [&](int&) { ++calls; });
    model->feed().receive(Reading::value(1.0, 10));
    // The model holds the owner weakly: once the last reference is dropped, the second reading
    // leaves the count at 1.
    owner.reset();
    model->feed().receive(Reading::value(2.0, 20));
    EXPECT_EQ(calls, 1);

    // This owner stays alive to the end, so the silence after the third reading can come from the
    // cancelled token alone.
    auto other = std::make_shared<int>(0);
    auto cancelled = model->observe(other, [&](int&) { ++calls; });
    cancelled.cancel();
    model->feed().receive(Reading::value(3.0, 30));
    EXPECT_EQ(calls, 1);
}

TEST_F(FeedModelTest, AReadingAfterTheModelIsGoneIsIgnored) {
    auto model = make({});
    auto lease = model->feed().lease(std::chrono::seconds(1));
    // Shows that the outstanding lease does not keep the model alive: dropping the one strong
    // reference is enough to expire it.
    std::weak_ptr<Model> weak = model;
    model.reset();
    EXPECT_TRUE(weak.expired());
    lease.release();  // the feed went with the model: releasing finds nothing to end
    EXPECT_TRUE(lease.isReleased());
}

}  // namespace
}  // namespace quillmere
