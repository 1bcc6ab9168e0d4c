/*
 * Reads the command line in two stages. WidgetsCommandLine::parse runs first: it sets Qt's options
 * aside, answers help and version, and chooses between showing widgets and rendering. In render
 * mode the remaining arguments then go to RenderOptions::parse, which checks them in full and
 * yields either usable options or one message. Neither stage prints; the texts go back to the
 * caller.
 */
#include "Widgets/RenderOptions.h"

#include <charconv>
#include <cmath>

#include "Platform/QtCommandLineOption.h"

namespace quillmere {
namespace {

// The whole text must be one finite number. "12x" fails because parsing stops before the end, ""
// and "+5" because from_chars accepts neither, and "inf" parses but is turned away by isfinite.
std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Looks at every position, so `--preview --render metric` counts as well.
bool RenderOptions::isRender(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (argument == "--render") {
            return true;
        }
    }
    return false;
}

// Stops at the first problem. Options may come in any order, so widget, family and metric are kept
// as text until the loop ends and only then checked against each other. A repeated option takes
// its last value.
std::variant<RenderOptions, std::string> RenderOptions::parse(
    const std::vector<std::string>& arguments) {
    RenderOptions options;
    std::optional<std::string> widget;
    std::optional<std::string> family;
    std::optional<std::string> metric;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        // Moves `i` onto the value, so the loop's own increment then steps past it. The next
        // argument is taken whatever it looks like: `--family --preview` reads "--preview" as the
        // family, which is refused further down. `argument` still refers to the option itself.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == "--preview") {
            options.preview = true;
            continue;
        }
        // Tested before a value is fetched, so an unknown word at the end is reported as unknown,
        // not as lacking a value.
        const bool takesValue = argument == "--render" || argument == "--family" ||
                                argument == "--metric" || argument == "--now" ||
                                argument == "--scale" || argument == "--appearance" ||
                                argument == "-o";
        if (!takesValue) {
            return "unknown argument " + argument;
        }
        const auto v = value();
        if (!v) {
            return argument + " needs a value";
        }
        if (argument == "--render") {
            widget = *v;
        } else if (argument == "--family") {
            family = *v;
        } else if (argument == "--metric") {
            metric = *v;
        } else if (argument == "--now") {
            options.now = number(*v);
            if (!options.now) {
                return "--now takes Unix seconds, not " + *v;
            }
        } else if (argument == "--scale") {
            const auto scale = number(*v);
            // Both bounds are allowed. They also limit the image: the large family at 8 is 2912 by
            // 3056 pixels.
            if (!scale || *scale < 0.5 || *scale > 8) {
                return "--scale takes a number from 0.5 to 8, not " + *v;
            }
            options.scale = *scale;
        } else if (argument == "--appearance") {
            if (*v != "light" && *v != "dark") {
                return "--appearance takes light or dark, not " + *v;
            }
            options.dark = *v == "dark";
        } else {
            options.output = *v;
        }
    }
    if (!widget) {
        return "--render needs metric or overview";
    }
    if (*widget == "metric") {
        options.widget = WidgetConfiguration::Widget::metric;
    } else if (*widget == "overview") {
        options.widget = WidgetConfiguration::Widget::overview;
    } else {
        return "--render takes metric or overview, not " + *widget;
    }
    // Relies on the order of the table in QuillmereWidgets.cpp, metric first.
    const auto& configuration =
        QuillmereWidgets::widgets()[options.widget == WidgetConfiguration::Widget::metric ? 0 : 1];
    if (family) {
        const auto parsed = parseWidgetFamily(*family);
        if (!parsed) {
            return "--family takes small, medium or large, not " + *family;
        }
        options.family = *parsed;
    } else {
        // Needed because the default, small, does not suit the overview widget: it gets medium
        // here, and the metric widget small.
        options.family = configuration.supportedFamilies.front();
    }
    if (!configuration.supports(options.family)) {
        return std::string(configuration.displayName) + " does not come in the " +
               std::string(rawValue(options.family)) + " size";
    }
    // Without `--metric` the kind stays at cpu. Giving it with the overview widget is an error
    // rather than being ignored.
    if (metric) {
        if (options.widget != WidgetConfiguration::Widget::metric) {
            return "--metric is for the metric widget";
        }
        const auto parsed = parseWidgetMetric(*metric);
        if (!parsed) {
            return "--metric takes cpu, memory, network, power or battery, not " + *metric;
        }
        options.kind = valueKind(*parsed);
    }
    // Catches a missing `-o` and an empty value alike.
    if (options.output.empty()) {
        return "-o names the PNG to write";
    }
    return options;
}

WidgetsCommandLine WidgetsCommandLine::parse(const std::vector<std::string>& arguments,
                                             std::string_view version) {
    WidgetsCommandLine result;
    // Fills in `result` for a refused command line and returns a copy, so callers can return it
    // directly.
    const auto leave = [&result](std::string message) {
        result.mode = Mode::leave;
        result.status = usageStatus;
        result.error = "quillmere-widgets: " + message + "\n" + RenderOptions::usage + "\n";
        return result;
    };
    // Qt's own options and their values are left to QApplication; the rest
    // is the program's.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The `continue`s go on to the next argument, while `break` merely leaves the switch.
        switch (QtCommandLineOption::of(arguments[i])) {
            case QtCommandLineOption::Form::alone:
                continue;
            case QtCommandLineOption::Form::takesValue:
                if (i + 1 == arguments.size()) {
                    return leave("option '" + arguments[i] + "' needs a value");
                }
                // Skips the value too, or it would be taken for an argument of the program: with
                // `-platform offscreen`, "offscreen" would be refused as unexpected.
                ++i;
                continue;
            case QtCommandLineOption::Form::notQt:
                result.arguments.push_back(arguments[i]);
                break;
        }
    }
    // Comes before the render check, so `--render metric --help` prints the help. Of `--help` and
    // `--version`, whichever stands first wins; the status stays 0.
    for (const auto& argument : result.arguments) {
        if (argument == "--help" || argument == "-h") {
            result.mode = Mode::leave;
            result.output = std::string(RenderOptions::usage) +
                            "\n\nWithout options, shows the desktop widgets placed from "
                            "Quillmere.\nWith --render, draws one widget into a PNG without a "
                            "display.\nQt's own options (-platform, -style, -reverse, ...) are "
                            "passed to Qt.\n";
            return result;
        }
        if (argument == "--version") {
            result.mode = Mode::leave;
            result.output = "quillmere-widgets " + std::string(version) + "\n";
            return result;
        }
    }
    // Only the mode is settled here. Mistakes among the render options surface later, in
    // RenderOptions::parse.
    if (RenderOptions::isRender(result.arguments)) {
        result.mode = Mode::render;
    } else if (!result.arguments.empty()) {
        // Names just the first leftover. "-x" is an unknown option, while a lone "-" is an
        // unexpected argument; the size test also keeps front() from being called on an empty
        // string.
        const std::string& first = result.arguments.front();
        return leave(std::string(first.size() > 1 && first.front() == '-'
                                     ? "unknown option '"
                                     : "unexpected argument '") +
                     first + "'");
    }
    return result;
}

}  // namespace quillmere
