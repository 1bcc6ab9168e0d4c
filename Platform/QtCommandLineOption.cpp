/*
 * Tells whether one command-line argument belongs to Qt by stripping its dashes and looking the
 * name up in fixed tables. It keeps no state between arguments, so stepping over the value after a
 * takesValue is left to the caller.
 */
#include "Platform/QtCommandLineOption.h"

#include <algorithm>
#include <array>

namespace quillmere {
namespace {

// -geometry, -title, -icon, -display, -name, -visual, -nograb and -dograb
// are read on the xcb platform only, which is where the programs run.
constexpr std::array<std::string_view, 17> qtOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "session",
    "style",           "stylesheet",
    "qmljsdebugger",   "geometry",
    "title",           "icon",
    "display",         "name",
    "visual"};
constexpr std::array<std::string_view, 5> qtFlags = {"reverse", "widgetcount", "testability",
                                                     "nograb", "dograb"};
// These names are in qtOptionsWithValue too, because "-style fusion" and "-style=fusion" are both
// read.
constexpr std::array<std::string_view, 3> qtOptionsWithEquals = {"style", "stylesheet",
                                                                 "qmljsdebugger"};

template <std::size_t N>
bool isQtOptionIn(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

QtCommandLineOption::Form QtCommandLineOption::of(std::string_view argument) {
    // Qt reads "--style" as "-style" and nothing with more dashes.
    if (argument.size() < 2 || argument.front() != '-') {
        return Form::notQt;
    }
    // The size check above makes argument[1] valid. "--" leaves an empty name and "---style"
    // leaves "-style"; both are refused below.
    std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
    if (name.empty() || name.front() == '-') {
        return Form::notQt;
    }
    // Only the part before the first "=" is looked up: "-style=fusion" gives "style" and stands
    // alone, while "-title=Main" is not Qt's although "-title" is.
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
        return isQtOptionIn(qtOptionsWithEquals, name.substr(0, equals)) ? Form::alone
                                                                         : Form::notQt;
    }
    if (isQtOptionIn(qtFlags, name)) {
        return Form::alone;
    }
    return isQtOptionIn(qtOptionsWithValue, name) ? Form::takesValue : Form::notQt;
}

}  // namespace quillmere
