#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "App/Desktop/DisplayLink.h"
#include "Platform/ManualExecutor.h"

namespace quillmere::testing {

// A display link driven by the test: fire() posts one tick to the manual
// executor, as a display refresh would, but only while unpaused.
class FakeDisplayLink final : public DisplayLink {
public:
    FakeDisplayLink(std::function<void()> tick, std::shared_ptr<ManualExecutor> main)
        : tick_(std::move(tick)), main_(std::move(main)) {}

    void setPaused(bool paused) override {
        paused_ = paused;
        pauses.push_back(paused);
    }
    bool isPaused() const override { return paused_; }
    void invalidate() override {
        invalidated = true;
        tick_ = nullptr;
    }

    // One display refresh; returns whether a tick was delivered.
    bool fire() {
        if (paused_ || !tick_) {
            return false;
        }
        main_->post(tick_);
        main_->runUntilIdle();
        return true;
    }

    std::vector<bool> pauses;
    bool invalidated = false;

private:
    std::function<void()> tick_;
    std::shared_ptr<ManualExecutor> main_;
    bool paused_ = false;
};

// What the clock owns: a handle on a link the source keeps, so a test can
// still look at a link after the clock has dropped it.
class FakeDisplayLinkHandle final : public DisplayLink {
public:
    explicit FakeDisplayLinkHandle(std::shared_ptr<FakeDisplayLink> link) : link_(std::move(link)) {}
    void setPaused(bool paused) override { link_->setPaused(paused); }
    bool isPaused() const override { return link_->isPaused(); }
    void invalidate() override { link_->invalidate(); }

private:
    std::shared_ptr<FakeDisplayLink> link_;
};

class FakeDisplayLinkSource final : public DisplayLinkSource {
public:
    explicit FakeDisplayLinkSource(std::shared_ptr<ManualExecutor> main) : main_(std::move(main)) {}

    std::unique_ptr<DisplayLink> makeDisplayLink(std::function<void()> tick,
                                                 FrameRateRange range) override {
        auto link = std::make_shared<FakeDisplayLink>(std::move(tick), main_);
        links.push_back(link);
        ranges.push_back(range);
        return std::make_unique<FakeDisplayLinkHandle>(link);
    }

    FakeDisplayLink& latest() { return *links.back(); }

    std::vector<std::shared_ptr<FakeDisplayLink>> links;
    std::vector<FrameRateRange> ranges;

private:
    std::shared_ptr<ManualExecutor> main_;
};

}  // namespace quillmere::testing
