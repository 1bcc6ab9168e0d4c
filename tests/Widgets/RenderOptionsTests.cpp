/*
 * Two parsers are driven here: RenderOptions::parse turns a drawing request into options, and
 * WidgetsCommandLine::parse settles what the whole program does with its arguments. The first
 * returns a variant of options or a string, so the alternative is checked before a field is read.
 * The second returns a mode, an exit status and the text for the two output streams. The last test
 * chains them: the second parser strips the options meant for Qt, and the first reads what is
 * left.
 */
#include <gtest/gtest.h>

#include <variant>

#include "Widgets/RenderOptions.h"

namespace quillmere {
namespace {

using Args = std::vector<std::string>;

TEST(RenderOptionsTests, AcceptedCommandLines) {
    const auto overview =
        RenderOptions::parse({"--render", "overview", "--family", "large", "--now", "1800000000.5",
                              "--scale", "2", "-o", "a.png"});
    // ASSERT rather than EXPECT: std::get on the wrong alternative throws, which would hide the
    // real failure.
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(overview));
    const auto& o = std::get<RenderOptions>(overview);
    EXPECT_EQ(o.widget, WidgetConfiguration::Widget::overview);
    EXPECT_EQ(o.family, WidgetFamily::large);
    // 1800000000.5 has an exact double value, so the half second can be compared without a
    // tolerance.
    EXPECT_EQ(o.now, 1800000000.5);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.output, "a.png");

    // The family defaults to the widget's first; the metric to CPU.
    const auto metric = RenderOptions::parse(
        {"--render", "metric", "-o", "b.png", "--preview", "--appearance", "dark"});
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(metric));
    const auto& m = std::get<RenderOptions>(metric);
    EXPECT_EQ(m.family, WidgetFamily::small);
    EXPECT_EQ(m.kind, WidgetValueKind::cpu);
    EXPECT_TRUE(m.preview);
    EXPECT_TRUE(m.dark);
    // Text goes in and the kind's rawValue must come out as the same text, which ties the parser's
    // names to those of rawValue.
    for (const char* raw : {"cpu", "memory", "network", "power", "battery"}) {
        SCOPED_TRACE(raw);
        const auto parsed =
            RenderOptions::parse({"--render", "metric", "--metric", raw, "-o", "c.png"});
        ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed));
        EXPECT_EQ(rawValue(std::get<RenderOptions>(parsed).kind), raw);
    }
}

TEST(RenderOptionsTests, RefusedCommandLines) {
    // A row breaks one rule and is otherwise acceptable, so the refusal can come only from the
    // rule in its name. "inf" has a row of its own because common number parsers accept it, so
    // checking that the text is a number is not enough.
    const std::pair<const char*, Args> cases[] = {
        {"no output", {"--render", "overview"}},
        {"unknown widget", {"--render", "clock", "-o", "x.png"}},
        {"metric widget in medium", {"--render", "metric", "--family", "medium", "-o", "x.png"}},
        {"overview in small", {"--render", "overview", "--family", "small", "-o", "x.png"}},
        {"unknown metric", {"--render", "metric", "--metric", "gpu", "-o", "x.png"}},
        {"metric for the overview", {"--render", "overview", "--metric", "cpu", "-o", "x.png"}},
        {"now not a number", {"--render", "overview", "--now", "soon", "-o", "x.png"}},
        {"now infinite", {"--render", "overview", "--now", "inf", "-o", "x.png"}},
        {"scale out of range", {"--render", "overview", "--scale", "100", "-o", "x.png"}},
        {"missing value", {"--render", "overview", "-o"}},
        {"unknown flag", {"--render", "overview", "--verbose", "-o", "x.png"}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        // Only the string alternative is required here; the wording of the message is left open.
        EXPECT_TRUE(std::holds_alternative<std::string>(RenderOptions::parse(arguments)));
    }
}

TEST(RenderOptionsTests, TheProgramsCommandLine) {
    using Mode = WidgetsCommandLine::Mode;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Mode mode;
        // 0 for a line that is carried out, help and version included, and 2 for one that is
        // refused.
        int status;
        const char* outputHas;  // nullptr: nothing on standard output
        const char* errorHas;   // nullptr: nothing on standard error
    };
    // Help wins even over a complete render request. Options of Qt differ in how they take a
    // value: "-platform" uses up the next argument, so it is refused at the end of the line, and
    // "-platform=offscreen" is unknown, while "-style=fusion" is accepted in one piece.
    const Case cases[] = {
        {"no arguments shows the widgets", {}, Mode::widgets, 0, nullptr, nullptr},
        {"render", {"--render", "overview", "-o", "x.png"}, Mode::render, 0, nullptr, nullptr},
        {"--help", {"--help"}, Mode::leave, 0, "usage: quillmere-widgets", nullptr},
        {"-h", {"-h"}, Mode::leave, 0, "--render", nullptr},
        {"--help beside render",
         {"--render", "overview", "--help"},
         Mode::leave,
         0,
         "usage:",
         nullptr},
        {"--version", {"--version"}, Mode::leave, 0, "quillmere-widgets 9.8.7\n", nullptr},
        {"an unknown option", {"--bogus"}, Mode::leave, 2, nullptr, "unknown option '--bogus'"},
        {"a stray argument",
         {"overview"},
         Mode::leave,
         2,
         nullptr,
         "unexpected argument 'overview'"},
        {"Qt's own options show the widgets",
         {"-platform", "xcb", "-style=fusion", "-geometry", "800x600", "-reverse"},
         Mode::widgets,
         0,
         nullptr,
         nullptr},
        {"Qt's options beside render",
         {"-platform", "offscreen", "--render", "overview", "-o", "x.png", "--style", "Fusion"},
         Mode::render,
         0,
         nullptr,
         nullptr},
        {"--help after a Qt option",
         {"-platform", "offscreen", "--help"},
         Mode::leave,
         0,
         "usage: quillmere-widgets",
         nullptr},
        {"--help names Qt's options", {"--help"}, Mode::leave, 0, "Qt's own options", nullptr},
        {"a Qt option without its value",
         {"--render", "overview", "-o", "x.png", "-platform"},
         Mode::leave,
         2,
         nullptr,
         "option '-platform' needs a value"},
        {"= where Qt reads none",
         {"-platform=offscreen"},
         Mode::leave,
         2,
         nullptr,
         "unknown option '-platform=offscreen'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The version is handed in by the caller, so the made-up 9.8.7 must turn up in the
        // --version text.
        const auto line = WidgetsCommandLine::parse(c.arguments, "9.8.7");
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.status, c.status);
        if (c.outputHas == nullptr) {
            // A null expectation demands an empty stream, while the other branch looks only for a
            // fragment, so the rest of the help text can change freely.
            EXPECT_EQ(line.output, "");
        } else {
            EXPECT_NE(line.output.find(c.outputHas), std::string::npos) << line.output;
        }
        if (c.errorHas == nullptr) {
            EXPECT_EQ(line.error, "");
        } else {
            EXPECT_NE(line.error.find(c.errorHas), std::string::npos) << line.error;
        }
    }
}

TEST(RenderOptionsTests, RenderReadsTheCommandLineWithoutQtsOptions) {
    const auto line =
        WidgetsCommandLine::parse({"-platform", "offscreen", "--render", "metric", "-style=fusion",
                                   "--metric", "memory", "-o", "m.png", "-reverse"},
                                  "9.8.7");
    ASSERT_EQ(line.mode, WidgetsCommandLine::Mode::render);
    // Ten arguments go in and six remain in their old order: "-platform" leaves with its value,
    // "-style=fusion" and "-reverse" alone. The parentheses around Args keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(line.arguments, (Args{"--render", "metric", "--metric", "memory", "-o", "m.png"}));
    // RenderOptions refuses flags it does not know, as with --verbose above, so it has to be given
    // the stripped list and not the original one.
    const auto parsed = RenderOptions::parse(line.arguments);
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed));
    EXPECT_EQ(std::get<RenderOptions>(parsed).kind, WidgetValueKind::memory);
}

}  // namespace
}  // namespace quillmere
