#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Widgets/QuillmereWidgets.h"
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

// `quillmere-widgets --render metric|overview --family F [--metric RAW]
// [--now UNIX] [--preview] [--scale N] [--appearance light|dark] -o out.png`:
// draws one widget into a PNG without a display.
struct RenderOptions {
    WidgetConfiguration::Widget widget = WidgetConfiguration::Widget::metric;
    WidgetFamily family = WidgetFamily::small;
    WidgetValueKind kind = WidgetValueKind::cpu;
    std::optional<double> now;  // Unix seconds; the wall clock when absent
    bool preview = false;       // the built-in sample instead of the file
    double scale = 1;
    bool dark = false;
    std::string output;

    static constexpr const char* usage =
        "usage: quillmere-widgets [--render metric|overview --family small|medium|large "
        "[--metric cpu|memory|network|power|battery] [--now UNIX] [--preview] [--scale N] "
        "[--appearance light|dark] -o out.png]";

    // Whether the arguments ask for render mode at all.
    static bool isRender(const std::vector<std::string>& arguments);

    // The options, or the message that says what is wrong with them. The
    // family must be one the widget supports; the metric is for the metric
    // widget only.
    static std::variant<RenderOptions, std::string> parse(
        const std::vector<std::string>& arguments);
};

// What the program's command line asks for, decided before anything starts:
// the widgets, one widget drawn into a PNG (`arguments` are then
// RenderOptions'), or to print and leave: --help and --version with status
// 0, anything else with the usage on standard error and status 2. Qt's own
// options (-platform offscreen, -style=fusion, ...) are left for Qt.
struct WidgetsCommandLine {
    enum class Mode { widgets, render, leave };
    Mode mode = Mode::widgets;
    int status = 0;
    std::string output;  // standard output
    std::string error;   // standard error
    // The program's own arguments: the command line without Qt's options.
    std::vector<std::string> arguments;

    static constexpr int usageStatus = 2;

    static WidgetsCommandLine parse(const std::vector<std::string>& arguments,
                                    std::string_view version);
};

}  // namespace quillmere
