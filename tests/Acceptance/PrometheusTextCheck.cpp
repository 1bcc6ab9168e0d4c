/*
 * Checks a text against the Prometheus text format and returns the problems found, in reading
 * order; an empty list means none. One pass over the lines tells HELP and TYPE comments from
 * samples, and small readers cut out names, values and timestamps. What earlier lines declared is
 * kept per family, and the series seen are kept in a set, so that order, grouping and repetition
 * can be judged as later lines arrive. A line whose name or labels cannot be read is reported and
 * dropped, and checking goes on with the next one.
 */
#include "tests/Acceptance/PrometheusTextCheck.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace quillmere::acceptance {

namespace {

// The cast matters: std::isalpha is undefined for negative values, which the bytes of non-ASCII
// text have where char is signed.
bool isNameStart(char c, bool colonAllowed) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' ||
           (colonAllowed && c == ':');
}

// Digits may follow but not lead: "a1" is a name, "1a" is not.
bool isNameChar(char c, bool colonAllowed) {
    return isNameStart(c, colonAllowed) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads a metric name (colons allowed) or a label name (none) at `at`.
std::string readName(std::string_view line, std::size_t& at, bool colonAllowed) {
    const std::size_t start = at;
    // On a bad first character the result is empty and `at` stays put. Otherwise `at` ends on the
    // first character after the name: 13 for "http_requests{".
    if (at >= line.size() || !isNameStart(line[at], colonAllowed)) {
        return {};
    }
    while (at < line.size() && isNameChar(line[at], colonAllowed)) {
        ++at;
    }
    return std::string(line.substr(start, at - start));
}

// A sample value as a scraper parses it: a decimal or exponent float, or
// NaN and the infinities.
bool isValue(std::string_view text) {
    // Accepted here by exact spelling, since the character test further down refuses their
    // letters.
    if (text == "NaN" || text == "+Inf" || text == "-Inf" || text == "Inf") {
        return true;
    }
    if (text.empty()) {
        return false;
    }
    // strtod needs a terminated string, which a view into a longer line is not.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    std::strtod(copy.c_str(), &end);
    // The whole text has to be consumed: "1.5x" stops at the x and is refused.
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
    // strtod also takes hexadecimal and "infinity"; the format does not.
    for (char c : copy) {
        // This also refuses "nan" in lower case and a leading tab, which strtod skips; "1e5" and
        // "-2.5" pass.
        if (!(std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == 'e' ||
              c == 'E' || c == '+' || c == '-')) {
            return false;
        }
    }
    return true;
}

bool isTimestamp(std::string_view text) {
    // The index of the first digit, past a minus sign if there is one. Both "" and "-" leave
    // nothing to read and are refused, and so is "+5", as a plus is no digit.
    std::size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
            return false;
        }
    }
    return true;
}

// What the lines so far have said of one family. An entry also comes into being for a sample with
// no HELP or TYPE before it.
struct Family {
    bool help = false;
    std::string type;  // empty until TYPE
    bool sampled = false;
    bool closed = false;  // another family's lines came after its own
};

// The family a sample belongs to: a counter's, histogram's or summary's
// suffixed names count as the family's own.
std::string familyOf(const std::string& sample, const std::map<std::string, Family>& families) {
    // A name already known stands for itself, so a declared "jobs_total" is not folded into
    // "jobs".
    if (families.count(sample) != 0) {
        return sample;
    }
    for (const char* suffix : {"_total", "_created", "_bucket", "_sum", "_count"}) {
        const std::string_view s(suffix);
        // Strictly longer, so that a name that is nothing but a suffix does not leave an empty
        // base.
        if (sample.size() > s.size() &&
            sample.compare(sample.size() - s.size(), s.size(), s) == 0) {
            const std::string base = sample.substr(0, sample.size() - s.size());
            // The suffix is cut only if the base has been seen: "latency_bucket" belongs to
            // "latency" after that family's TYPE, and is a family of its own before it.
            if (families.count(base) != 0) {
                return base;
            }
        }
    }
    return sample;
}

}  // namespace

std::vector<std::string> prometheusTextProblems(std::string_view text) {
    std::vector<std::string> problems;
    if (!text.empty() && text.back() != '\n') {
        problems.push_back("the text does not end with a newline");
    }
    std::map<std::string, Family> families;
    std::set<std::string> series;
    std::string current;  // the family whose lines came last
    // Called for each readable HELP, TYPE or sample line. Moving to another family closes the one
    // before, for good: in the order a, b, a, b the second a and the second b are each reported,
    // while further lines of the same run are not.
    const auto enter = [&](const std::string& family, int number) {
        if (family == current) {
            return;
        }
        if (!current.empty()) {
            families[current].closed = true;
        }
        if (families[family].closed) {
            problems.push_back("line " + std::to_string(number) + ": the lines of " + family +
                               " are not together");
        }
        current = family;
    };

    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // After a last line without a newline this passes the end of the text, which ends the loop
        // once that line has been checked.
        start = end + 1;
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Blank lines count towards the line number but do not part a family's lines.
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            // "# HELP name text" and "# TYPE name type"; other comments are free.
            if (line.rfind("# HELP ", 0) != 0 && line.rfind("# TYPE ", 0) != 0) {
                continue;
            }
            const bool isHelp = line[2] == 'H';
            // Both prefixes, "# HELP " and "# TYPE ", are seven characters long.
            std::size_t at = 7;
            const std::string name = readName(line, at, true);
            if (name.empty()) {
                problems.push_back(where + "no metric name after HELP or TYPE");
                continue;
            }
            // The name must end at a space or at the line's end: in "a-b" the reader stops at the
            // hyphen.
            if (at < line.size() && line[at] != ' ') {
                problems.push_back(where + "bad metric name in HELP or TYPE");
                continue;
            }
            // A HELP may have no text, but a TYPE with nothing after its name falls through to the
            // unknown types.
            const std::string_view rest =
                at < line.size() ? line.substr(at + 1) : std::string_view();
            enter(name, number);
            Family& family = families[name];
            if (family.sampled) {
                problems.push_back(where + (isHelp ? "HELP" : "TYPE") + " of " + name +
                                   " after its samples");
            }
            if (isHelp) {
                if (family.help) {
                    problems.push_back(where + "a second HELP for " + name);
                }
                family.help = true;
                // In a HELP text a backslash may only come before another backslash or an n; a
                // quote is not escaped here, unlike in a label. The extra step skips the escaped
                // character, so the second of two backslashes does not start an escape of its own.
                for (std::size_t i = 0; i < rest.size(); ++i) {
                    if (rest[i] == '\\') {
                        if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != 'n')) {
                            problems.push_back(where + "bad escape in the HELP of " + name);
                        }
                        ++i;
                    }
                }
            } else {
                if (!family.type.empty()) {
                    problems.push_back(where + "a second TYPE for " + name);
                }
                static const std::set<std::string_view> types = {"counter", "gauge", "histogram",
                                                                 "summary", "untyped"};
                if (types.count(rest) == 0) {
                    problems.push_back(where + "unknown type \"" + std::string(rest) + "\"");
                }
                family.type = std::string(rest);
            }
            continue;
        }

        std::size_t at = 0;
        const std::string name = readName(line, at, true);
        if (name.empty()) {
            problems.push_back(where + "no metric name");
            continue;
        }
        std::map<std::string, std::string> labels;
        bool bad = false;
        if (at < line.size() && line[at] == '{') {
            ++at;
            // The closing brace is looked for at the start of each turn, so both "{}" and a
            // trailing comma, as in {a="1",}, are accepted.
            while (!bad) {
                if (at < line.size() && line[at] == '}') {
                    ++at;
                    break;
                }
                const std::string label = readName(line, at, false);
                // The length is tested before the two characters are read, so a line that breaks
                // off after the label's name is reported, not read past its end.
                if (label.empty() || at + 1 >= line.size() || line[at] != '=' ||
                    line[at + 1] != '"') {
                    problems.push_back(where + "bad label in " + name);
                    bad = true;
                    break;
                }
                if (labels.count(label) != 0) {
                    problems.push_back(where + "label " + label + " twice in " + name);
                }
                at += 2;
                std::string value;
                bool closed = false;
                // Inside the quotes a comma or brace is ordinary text; only an unescaped quote
                // ends the value.
                while (at < line.size()) {
                    const char c = line[at++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\') {
                        if (at >= line.size() ||
                            (line[at] != '\\' && line[at] != '"' && line[at] != 'n')) {
                            problems.push_back(where + "bad escape in a label of " + name);
                            bad = true;
                            break;
                        }
                        value += line[at++];
                        continue;
                    }
                    value += c;
                }
                // The break on a bad escape left only the value's loop; this one leaves the
                // labels' loop.
                if (bad) {
                    break;
                }
                if (!closed) {
                    problems.push_back(where + "unclosed label value in " + name);
                    bad = true;
                    break;
                }
                labels[label] = value;
                // A comma is consumed here, while a closing brace is left for the next turn to
                // find.
                if (at < line.size() && line[at] == ',') {
                    ++at;
                } else if (at >= line.size() || line[at] != '}') {
                    problems.push_back(where + "labels of " + name + " not separated by commas");
                    bad = true;
                }
            }
        }
        // Dropped before the family and series records are touched, so a broken line causes no
        // follow-up problems there.
        if (bad) {
            continue;
        }
        if (at >= line.size() || line[at] != ' ') {
            problems.push_back(where + "no value after " + name);
            continue;
        }
        const std::string_view rest = line.substr(at + 1);
        const std::size_t space = rest.find(' ');
        // Without a second space this takes all the rest. Two spaces after the name give an empty
        // value, which is reported.
        const std::string_view value = rest.substr(0, space);
        if (!isValue(value)) {
            problems.push_back(where + "bad value \"" + std::string(value) + "\" of " + name);
        }
        if (space != std::string_view::npos && !isTimestamp(rest.substr(space + 1))) {
            problems.push_back(where + "bad timestamp of " + name);
        }
        // Looked up before `enter` adds the name, while `families` still holds only what earlier
        // lines brought.
        const std::string familyName = familyOf(name, families);
        enter(familyName, number);
        Family& family = families[familyName];
        family.sampled = true;
        // These types have no suffixed samples: after "# TYPE queue gauge", a sample "queue_count"
        // not declared itself is counted to "queue" and reported.
        if ((family.type == "gauge" || family.type == "untyped") && name != familyName) {
            problems.push_back(where + name + " is not named as its " + family.type);
        }
        // A series is its name and its label set, in any order.
        std::string identity = name;
        // The map yields labels sorted by name, so {a="1",b="2"} and {b="2",a="1"} build the same
        // identity. Value and timestamp stay out of it: the same series with another value is
        // still a repeat.
        for (const auto& [label, value] : labels) {
            identity += "\x1e" + label + "=" + value;
        }
        if (!series.insert(identity).second) {
            // `at` still stands just after the labels, so the message quotes the series as the
            // line wrote it.
            problems.push_back(where + "the series " + std::string(line.substr(0, at)) +
                               " comes twice");
        }
    }
    return problems;
}

}  // namespace quillmere::acceptance
