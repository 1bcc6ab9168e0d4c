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

}  // namespace
}  // namespace quillmere
