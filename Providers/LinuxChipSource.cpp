/*
 * Turns what the kernel says about the processor into one brand string. The "model name" of
 * cpuinfo wins; without one, the entries of the devicetree's compatible list go through a fixed
 * code table in file order, and the first match is the answer. If both routes give nothing the
 * result is an empty string, not an error.
 */
#include "Providers/LinuxChipSource.h"

#include <array>
#include <utility>

#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/Utf8.h"

namespace quillmere {

namespace {

// SoC codes of the chips whose devicetrees the Linux kernel carries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> socBrands = {{
    {"apple,t8103", "Apple M1"},
    {"apple,t6000", "Apple M1 Pro"},
    {"apple,t6001", "Apple M1 Max"},
    {"apple,t6002", "Apple M1 Ultra"},
    {"apple,t8112", "Apple M2"},
    {"apple,t6020", "Apple M2 Pro"},
    {"apple,t6021", "Apple M2 Max"},
    {"apple,t6022", "Apple M2 Ultra"},
}};

constexpr std::size_t cpuinfoLimit = 1024 * 1024;

// Returns a view into the caller's text, so that text must outlive the result. Lines without a
// colon are skipped, and the split is at the first colon, so later colons stay in the value.
std::optional<std::string_view> modelName(std::string_view cpuinfo) {
    while (!cpuinfo.empty()) {
        const std::string_view line = ProcText::nextLine(cpuinfo);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        if (ProcText::trim(line.substr(0, colon)) == "model name") {
            return ProcText::trim(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> LinuxChipSource::socBrand(std::string_view compatible) {
    for (const auto& [code, brand] : socBrands) {
        if (code == compatible) {
            return brand;
        }
    }
    return std::nullopt;
}

std::string LinuxChipSource::brandString(const SystemRoot& root) {
    std::string text;
    if (ProcFile::read(root.path("/proc/cpuinfo"), text, cpuinfoLimit) == 0) {
        // A readable cpuinfo without the key falls through to the devicetree; the buffer is then
        // reused, which is why the name is copied out here.
        if (const auto name = modelName(text)) {
            return Utf8::repaired(*name);
        }
    }
    if (ProcFile::read(root.path("/sys/firmware/devicetree/base/compatible"), text, 4096) == 0) {
        // NUL-separated, most specific first: "apple,j274\0apple,t8103\0...".
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t end = rest.find('\0');
            // Without a closing NUL, end is npos and the entry is the whole remainder; the next
            // line then empties rest and ends the loop.
            const std::string_view entry = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (const auto brand = socBrand(entry)) {
                return std::string(*brand);
            }
        }
    }
    return {};
}

}  // namespace quillmere
