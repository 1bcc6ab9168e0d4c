#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/DesktopWindowRouter.h"

namespace quillmere {
namespace {

// Journals what the router asked of the window: "show <raw>" and
// "focus <pid>".
class JournalingWindow final : public DesktopWindowShowing {
public:
    void show(DesktopSection section) override {
        journal.push_back("show " + std::string(rawValue(section)));
    }
    void focusProcess(std::int32_t pid) override {
        journal.push_back("focus " + std::to_string(pid));
    }
    std::vector<std::string> journal;
};

TEST(DesktopWindowRouterTests, EachRequestShowsItsPage) {
    struct Case {
        std::string name;
        std::function<void(WindowRouting&)> request;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases{
        {"cpu", [](WindowRouting& r) { r.openModule(MenuBarModule::cpu); }, {"show cpu"}},
        {"memory", [](WindowRouting& r) { r.openModule(MenuBarModule::memory); }, {"show memory"}},
        {"network", [](WindowRouting& r) { r.openModule(MenuBarModule::network); },
         {"show network"}},
        // The battery section whatever the machine has: only its title changes.
        {"battery", [](WindowRouting& r) { r.openModule(MenuBarModule::battery); },
         {"show battery"}},
        {"sensors", [](WindowRouting& r) { r.openModule(MenuBarModule::sensors); },
         {"show sensors"}},
        {"settings", [](WindowRouting& r) { r.openSettings(); }, {"show settings"}},
        {"insights", [](WindowRouting& r) { r.openInsights(); }, {"show insights"}},
        // The page first, so that a window opened by this request has the
        // session that focuses the row.
        {"process", [](WindowRouting& r) { r.openProcess(123); },
         {"show processes", "focus 123"}},
        {"negative pid passed as is", [](WindowRouting& r) { r.openProcess(-1); },
         {"show processes", "focus -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<JournalingWindow>();
        DesktopWindowRouter router(window);
        c.request(router);
        EXPECT_EQ(window->journal, c.journal);
    }
}

}  // namespace
}  // namespace quillmere
