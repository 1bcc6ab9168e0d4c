#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/Models/PopoverSpec.h"
#include "App/Models/ProcessIdentity.h"
#include "Providers/ProcessSample.h"

namespace quillmere {

// The popovers' list of top processes: which of the snapshot's ranked lists
// it shows and how its values read. The sampler ranks the lists; this keeps
// their order.
namespace ProcessList {

struct Memory {
    std::optional<std::uint64_t> used;  // the machine's used memory, bytes
};
struct CPU {};
struct Energy {};
using Metric = std::variant<Memory, CPU, Energy>;

using Identity = std::function<ProcessIdentity(const ProcessUsage&)>;

inline constexpr const char* actionHint = "Shows it on the Processes page";
// What no listed process accounts for: the kernel's own work, and processes
// that ended between readings or that /proc hides.
inline constexpr const char* remainderName = "Kernel and unlisted";
inline constexpr const char* remainderID = "system";
// The list's first line until the first snapshot comes.
inline constexpr const char* readingText = "Reading processes\u2026";

// The rows for a snapshot (none without one): up to four (five for energy)
// processes, then for CPU always, for memory only when at least a twentieth
// of used memory belongs to no listed or readable process, the remainder.
std::vector<PopoverSpec::ListRow> rows(const std::optional<ProcessSnapshot>& snapshot,
                                       const Identity& identity, const Metric& metric);

// The whole list: its title, rows, icons, action hint and, before the first
// snapshot, what it is waiting for.
PopoverSpec::List list(std::string title, const std::optional<ProcessSnapshot>& snapshot,
                       const Identity& identity, const Metric& metric, int placeholderRows);

}  // namespace ProcessList

}  // namespace quillmere
