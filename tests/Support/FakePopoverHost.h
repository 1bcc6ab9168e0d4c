#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "App/MenuBar/PopoverHost.h"

namespace quillmere::testing {

// A popover host without a window. It reports showing and closing as a real
// host does, records what it was asked, and lets a test play the window
// system: a click outside (closeFromOutside) or a key press (pressKey).
//
// The test keeps a FakePopoverHost::Record to look at the host after the
// controller has made it; `factory()` hands the controller hosts that write
// into it.
class FakePopoverHost final : public PopoverHost {
public:
    struct Record {
        int made = 0;
        int shows = 0;
        int closes = 0;
        int activations = 0;
        std::optional<PopoverAnchor> lastAnchor;
        std::vector<bool> animatesAtShow;
        FakePopoverHost* host = nullptr;
    };

    explicit FakePopoverHost(std::shared_ptr<Record> record) : record_(std::move(record)) {
        record_->made += 1;
        record_->host = this;
    }
    ~FakePopoverHost() override {
        if (record_->host == this) {
            record_->host = nullptr;
        }
    }

    static std::function<PopoverHostPtr()> factory(std::shared_ptr<Record> record) {
        return [record] { return std::make_unique<FakePopoverHost>(record); };
    }

    void setEvents(Events events) override { events_ = std::move(events); }
    void setAnimates(bool animates) override { animates_ = animates; }
    bool animates() const override { return animates_; }
    void setContent(PopoverContentPtr content) override { content_ = std::move(content); }
    bool hasContent() const override { return content_ != nullptr; }
    PopoverContent* content() const { return content_.get(); }
    void activateApplication() override { record_->activations += 1; }

    void show(std::optional<PopoverAnchor> anchor) override {
        if (shown_) {
            return;
        }
        record_->lastAnchor = anchor;
        record_->animatesAtShow.push_back(animates_);
        if (events_.willShow) {
            events_.willShow();
        }
        shown_ = true;
        record_->shows += 1;
    }
    void performClose() override {
        if (!shown_) {
            return;
        }
        shown_ = false;
        record_->closes += 1;
        if (events_.didClose) {
            events_.didClose();
        }
    }
    bool isShown() const override { return shown_; }
    bool closedByAClickJustNow() const override { return closedByAClick_; }

    void installKeyMonitor(KeyHandler handler) override { keyHandler_ = std::move(handler); }
    void removeKeyMonitor() override { keyHandler_ = nullptr; }
    bool hasKeyMonitor() const { return static_cast<bool>(keyHandler_); }

    // The window system closing the popover (a click elsewhere).
    void closeFromOutside() { performClose(); }
    // A press outside that closes the popover and goes on to what it was
    // aimed at, until the moment has passed (forgetClick).
    void closeByAClickOutside() {
        if (shown_) {
            performClose();
            closedByAClick_ = true;
        }
    }
    void forgetClick() { closedByAClick_ = false; }
    // The popover's window losing the keyboard to another window.
    void resignKey() {
        if (shown_ && events_.didResignKey) {
            events_.didResignKey();
        }
    }
    // A key press seen by the monitor; returns whether it was delivered on.
    bool pressKey(PopoverKeyEvent event) {
        if (!keyHandler_) {
            return true;
        }
        auto handler = keyHandler_;  // the handler may remove itself
        return !handler(event);
    }

private:
    std::shared_ptr<Record> record_;
    Events events_;
    bool animates_ = true;
    bool shown_ = false;
    bool closedByAClick_ = false;
    PopoverContentPtr content_;
    KeyHandler keyHandler_;
};

}  // namespace quillmere::testing
