/*
 * Checks that a name without an entry in the display table comes back unchanged, whatever text it
 * holds, and that a refresh leaves the table empty, dropping labels put in before.
 */
#include <gtest/gtest.h>

#include "App/Pages/InterfaceNames.h"

namespace quillmere {
namespace {

TEST(InterfaceNamesTests, InterfacesAreShownUnderTheirSystemNames) {
    refreshInterfaceNames();
    EXPECT_TRUE(interfaceDisplayNames().empty());
    for (const char* name : {"wlp3s0", "enp0s31f6", "wg0", "<b>x</b>", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(interfaceDisplayName(name), name);
    }
}

TEST(InterfaceNamesTests, ARefreshReplacesTheWholeTable) {
    replaceInterfaceDisplayNames({{"wlp3s0", "Wi-Fi"}});
    EXPECT_EQ(interfaceDisplayName("wlp3s0"), "Wi-Fi");
    // A filled table changes nothing for names it lacks.
    EXPECT_EQ(interfaceDisplayName("enp0s31f6"), "enp0s31f6");
    refreshInterfaceNames();
    EXPECT_EQ(interfaceDisplayName("wlp3s0"), "wlp3s0");
}

}  // namespace
}  // namespace quillmere
