#pragma once

#include <string_view>
#include <vector>

#include "App/Models/ProcessesPageState.h"

namespace quillmere {

// The Processes page's search: the query is trimmed of blanks at both ends
// (spaces, tabs and the other Unicode space separators; line breaks stay);
// an empty query keeps every row. Otherwise a row stays, in order, when its
// name contains the query ignoring letter case, or its pid written in decimal
// is exactly the query.
//
// Letter case is folded for ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters, which covers the names processes go by; other scripts
// compare exactly.
std::vector<ProcessesPageState::Row> filteredProcessRows(
    const std::vector<ProcessesPageState::Row>& rows, std::string_view query);

}  // namespace quillmere
