/*
 * Expands the shortcut templates into full phrases and matches text against them. concretePhrases
 * fills in the app's name and then each metric or page, pairing every phrase with its invocation.
 * expandedPhrases keeps only the phrases, while match compares them with the trimmed text, so what
 * is listed and what is recognized cannot drift apart.
 */
#include "App/Publishing/QuillmereShortcuts.h"

#include <utility>

namespace quillmere {
namespace {

constexpr std::string_view appToken = "${applicationName}";
constexpr std::string_view metricToken = "${metric}";
constexpr std::string_view pageToken = "${page}";

std::string replaced(std::string_view phrase, std::string_view token, std::string_view value) {
    std::string out(phrase);
    // The search resumes after the inserted value, so a value that contained the token would not
    // be expanded again and again. With "Open ${page} in Quillmere" and "CPU", the token at 5 is
    // replaced and the search goes on from 8.
    for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size())) {
        out.replace(at, token.size(), value);
    }
    return out;
}

// Changes ASCII letters only and ignores the locale; bytes of multi-byte characters pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    // Blanks inside the text are kept, so a doubled space between words prevents a match.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Every concrete phrase with what it invokes, in shortcut order.
std::vector<std::pair<std::string, QuillmereShortcuts::Invocation>> concretePhrases() {
    using Intent = QuillmereShortcuts::Intent;
    // With the present tables this yields 2 explain, 2 summary, 7 metric and 7 page phrases, 18 in
    // all. A new metric or page row adds its phrases by itself.
    std::vector<std::pair<std::string, QuillmereShortcuts::Invocation>> out;
    for (const auto& shortcut : QuillmereShortcuts::shortcuts()) {
        for (const auto phrase : shortcut.phrases) {
            const auto named = replaced(phrase, appToken, QuillmereShortcuts::applicationName);
            if (shortcut.intent == Intent::metric) {
                for (const auto& metric : quillmereMetrics) {
                    out.push_back({replaced(named, metricToken, metric.displayName),
                                   {shortcut.intent, metric.metric, std::nullopt}});
                }
            } else if (shortcut.intent == Intent::page) {
                for (const auto& page : quillmerePages) {
                    out.push_back({replaced(named, pageToken, page.displayName),
                                   {shortcut.intent, std::nullopt, page.page}});
                }
            } else {
                out.push_back({named, {shortcut.intent, std::nullopt, std::nullopt}});
            }
        }
    }
    return out;
}

}  // namespace

const std::vector<QuillmereShortcuts::Shortcut>& QuillmereShortcuts::shortcuts() {
    // Phrases and titles are views, so they must point at storage that outlives this static list,
    // as string literals do.
    static const std::vector<Shortcut> list{
        {Intent::explain,
         {"Why is my computer slow in ${applicationName}",
          "Explain my computer with ${applicationName}"},
         "Explain My Computer",
         "lightbulb"},
        {Intent::summary,
         {"How is my computer doing in ${applicationName}", "${applicationName} status"},
         "System Summary",
         "gauge.with.dots.needle.33percent"},
        {Intent::metric, {"Get ${metric} from ${applicationName}"}, "Get Metric", "cpu"},
        {Intent::page, {"Open ${page} in ${applicationName}"}, "Open Page", "macwindow"},
    };
    return list;
}

std::vector<std::string> QuillmereShortcuts::expandedPhrases() {
    std::vector<std::string> out;
    for (auto& [phrase, invocation] : concretePhrases()) {
        out.push_back(std::move(phrase));
    }
    return out;
}

std::optional<QuillmereShortcuts::Invocation> QuillmereShortcuts::match(std::string_view text) {
    const auto wanted = trimmed(text);
    // The list is built anew for each call, and the first equal phrase wins. "get cpu from
    // quillmere" gives the metric intent with cpu and no page.
    for (const auto& [phrase, invocation] : concretePhrases()) {
        if (equalIgnoringCase(phrase, wanted)) {
            return invocation;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
