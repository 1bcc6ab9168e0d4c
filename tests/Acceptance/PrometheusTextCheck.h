#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::acceptance {

// A strict reader of the Prometheus text exposition format (version 0.0.4),
// as a scraper reads "/metrics": it returns one line per problem, empty when
// a scraper would take the text whole. It checks what breaks a scrape or
// makes it lie: line syntax (names, label sets and their escapes, values,
// timestamps), HELP and TYPE at most once per family and before its
// samples, a family's lines kept together, no series twice, a gauge's or
// counter's samples named as the family, and a final newline.
std::vector<std::string> prometheusTextProblems(std::string_view text);

}  // namespace quillmere::acceptance
