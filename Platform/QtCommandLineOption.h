#pragma once

#include <string_view>

namespace quillmere {

// Qt's own options, which QApplication takes out of the command line before a
// program reads the rest: both programs let them through to Qt and refuse
// only what neither they nor Qt know. The list is what Qt 6.4 takes (its
// Gui, Widgets and Core libraries and the xcb platform): one dash or two, a
// value in the next argument, and "=" only where Qt reads it (-style=,
// -stylesheet=, -qmljsdebugger=). Qt 4's X11 options (-fn, -bg, -sync, ...)
// are no longer read by Qt and are not among them.
struct QtCommandLineOption {
    enum class Form {
        notQt,       // not one of Qt's options
        alone,       // a flag, or an option with its value after "="
        takesValue,  // an option whose value is the next argument
    };

    static Form of(std::string_view argument);
};

}  // namespace quillmere
