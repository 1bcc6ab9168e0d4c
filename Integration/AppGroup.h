#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmere {

// The folder that the app and the widget program share.
namespace AppGroup {

inline constexpr std::string_view identifier = "7H3KQW52RX.com.kestrova.quillmere";

// `$XDG_DATA_HOME/<identifier>`, with `~/.local/share` standing in when
// XDG_DATA_HOME is unset, empty or relative (XdgDirectories). Nothing when no
// absolute folder is found at all. The folder may not exist yet.
std::optional<std::filesystem::path> containerDirectory();

}  // namespace AppGroup
}  // namespace quillmere
