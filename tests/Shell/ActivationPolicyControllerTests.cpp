/*
 * Drives an ActivationPolicyController through window and setting changes and checks which policy
 * calls and log lines come out. A recording applier stands in for the desktop, so policy changes
 * and activations land in one ordered journal, while a LogCapture collects the "lifecycle"
 * messages. The first test runs a table of cases that start after the launch apply; the second
 * covers the launch apply itself. Both compare whole lists, so an extra, missing or reordered
 * effect fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/ActivationPolicyController.h"
#include "Core/LogSubsystem.h"
#include "Platform/RecordingSinks.h"

namespace quillmere {
namespace {

using AppWindow = ActivationPolicyController::AppWindow;

// Both overrides write to the same journal, which lets a case check that "set regular" comes
// before "activate". Any policy other than regular is recorded as accessory.
class JournalApplier final : public ActivationPolicyApplying {
public:
    void setActivationPolicy(ActivationPolicy policy) override {
        journal.push_back(policy == ActivationPolicy::regular ? "set regular" : "set accessory");
    }
    void activate() override { journal.push_back("activate"); }
    std::vector<std::string> journal;
};

// One row of the table: the starting setting, the steps to run, and the exact journal and log
// expected from those steps alone.
struct Case {
    const char* name;
    bool showInDock;
    // Run after the launch apply, whose effects are cleared.
    std::function<void(ActivationPolicyController&)> act;
    std::vector<std::string> applied;
    std::vector<std::string> logged;
};

TEST(ActivationPolicyControllerTests, SetsAndLogsOnlyWhenThePolicyChanges) {
    const std::vector<Case> cases = {
        {"opening the desktop window switches to regular and activates", false,
         [](auto& c) { c.windowOpened(AppWindow::desktop); },
         {"set regular", "activate"},
         {"Activation policy regular"}},
        {"closing it switches back", false,
         [](auto& c) {
             c.windowOpened(AppWindow::desktop);
             c.windowClosed(AppWindow::desktop);
         },
         {"set regular", "activate", "set accessory"},
         {"Activation policy regular", "Activation policy accessory"}},
        {"closing one of two open windows keeps regular", false,
         [](auto& c) {
             c.windowOpened(AppWindow::desktop);
             c.windowOpened(AppWindow::welcome);
             c.windowClosed(AppWindow::welcome);
         },
         {"set regular", "activate", "activate"},
         {"Activation policy regular"}},
        {"...and closing the second switches to accessory", false,
         [](auto& c) {
             c.windowOpened(AppWindow::desktop);
             c.windowOpened(AppWindow::welcome);
             // The desktop window is still open here, so the policy stays regular; the switch to
             // accessory comes with the next close.
             c.windowClosed(AppWindow::welcome);
             c.windowClosed(AppWindow::desktop);
         },
         {"set regular", "activate", "activate", "set accessory"},
         {"Activation policy regular", "Activation policy accessory"}},
        {"turning the setting on with a window open sets nothing", false,
         [](auto& c) {
             c.windowOpened(AppWindow::desktop);
             // The open window has already made the policy regular, so the apply that follows
             // finds no change and adds neither a call nor a log line.
             c.setShowInDock(true);
             c.apply();
         },
         {"set regular", "activate"},
         {"Activation policy regular"}},
        {"turning it off with no window open switches to accessory", true,
         [](auto& c) {
             c.setShowInDock(false);
             c.apply();
         },
         {"set accessory"},
         {"Activation policy accessory"}},
        {"a window shown again sets nothing but still activates", false,
         [](auto& c) {
             c.windowOpened(AppWindow::desktop);
             // The second opening finds the policy regular already, so the journal gains
             // "activate" but no second "set regular".
             c.windowOpened(AppWindow::desktop);
         },
         {"set regular", "activate", "activate"},
         {"Activation policy regular"}},
        {"closing a window that was never open changes nothing", false,
         [](auto& c) { c.windowClosed(AppWindow::welcome); },
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new applier and controller for each case, so no open window or policy carries over
        // from the row before.
        auto applier = std::make_shared<JournalApplier>();
        ActivationPolicyController controller(applier, Logger(LogSubsystem::app, "lifecycle"),
                                              c.showInDock);
        controller.apply();
        applier->journal.clear();
        // Created after the launch apply, so that apply's own log line is not counted against the
        // case.
        LogCapture logs;
        c.act(controller);
        EXPECT_EQ(applier->journal, c.applied);
        EXPECT_EQ(logs.messages("lifecycle"), c.logged);
    }
}

TEST(ActivationPolicyControllerTests, TheLaunchApplyAlwaysSetsAndLogsOnce) {
    for (const bool showInDock : {false, true}) {
        SCOPED_TRACE(showInDock ? "show in Dock" : "no Dock icon");
        auto applier = std::make_shared<JournalApplier>();
        LogCapture logs;
        ActivationPolicyController controller(applier, Logger(LogSubsystem::app, "lifecycle"),
                                              showInDock);
        EXPECT_TRUE(applier->journal.empty()) << "construction applies nothing";
        controller.apply();
        // The repeat must add nothing: with showInDock false the journal still holds just "set
        // accessory", and the log one matching line.
        controller.apply();
        const std::string policy = showInDock ? "regular" : "accessory";
        EXPECT_EQ(applier->journal, std::vector<std::string>{"set " + policy});
        EXPECT_EQ(logs.messages("lifecycle"),
                  std::vector<std::string>{"Activation policy " + policy});
    }
}

}  // namespace
}  // namespace quillmere
