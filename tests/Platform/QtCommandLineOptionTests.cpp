#include <gtest/gtest.h>

#include "Platform/QtCommandLineOption.h"

namespace quillmere {
namespace {

using Form = QtCommandLineOption::Form;

// Each row as Qt 6.4 reads the argument on the xcb platform.
TEST(QtCommandLineOptionTests, QtsOwnOptionsAndTheirValues) {
    const struct {
        const char* argument;
        Form form;
    } cases[] = {
        // The options QGuiApplication and QApplication document, with their
        // value in the next argument.
        {"-platform", Form::takesValue},
        {"-platformpluginpath", Form::takesValue},
        {"-platformtheme", Form::takesValue},
        {"-plugin", Form::takesValue},
        {"-qmljsdebugger", Form::takesValue},
        {"-qwindowgeometry", Form::takesValue},
        {"-qwindowicon", Form::takesValue},
        {"-qwindowtitle", Form::takesValue},
        {"-session", Form::takesValue},
        {"-style", Form::takesValue},
        {"-stylesheet", Form::takesValue},
        // X11's, read by the xcb platform.
        {"-geometry", Form::takesValue},
        {"-title", Form::takesValue},
        {"-icon", Form::takesValue},
        {"-display", Form::takesValue},
        {"-name", Form::takesValue},
        {"-visual", Form::takesValue},
        // Flags.
        {"-reverse", Form::alone},
        {"-widgetcount", Form::alone},
        {"-testability", Form::alone},
        {"-nograb", Form::alone},
        {"-dograb", Form::alone},
        // Two dashes read as one.
        {"--platform", Form::takesValue},
        {"--reverse", Form::alone},
        {"--style=fusion", Form::alone},
        // "=" only where Qt reads it; elsewhere Qt would leave the argument
        // alone and the option would silently do nothing.
        {"-style=fusion", Form::alone},
        {"-stylesheet=/home/me/dark.qss", Form::alone},
        {"-stylesheet=", Form::alone},
        {"-qmljsdebugger=port:3768,block", Form::alone},
        {"-platform=offscreen", Form::notQt},
        {"-geometry=800x600", Form::notQt},
        {"-reverse=1", Form::notQt},
        // Qt 4's X11 options, which Qt 6 no longer reads.
        {"-fn", Form::notQt},
        {"-font", Form::notQt},
        {"-bg", Form::notQt},
        {"-fg", Form::notQt},
        {"-btn", Form::notQt},
        {"-ncols", Form::notQt},
        {"-cmap", Form::notQt},
        {"-sync", Form::notQt},
        // Not options of Qt's at all.
        {"---style", Form::notQt},
        {"-Style", Form::notQt},
        {"-styles", Form::notQt},
        {"style", Form::notQt},
        {"-", Form::notQt},
        {"--", Form::notQt},
        {"", Form::notQt},
        {"--help", Form::notQt},
        {"--login-item", Form::notQt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(QtCommandLineOption::of(c.argument), c.form);
    }
}

}  // namespace
}  // namespace quillmere
