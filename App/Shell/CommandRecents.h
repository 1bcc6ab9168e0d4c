#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "App/Foundation/UserDefaults.h"

namespace quillmere {

// The commands the user ran from the palette lately, most recent first,
// without duplicates, at most 20, kept in the user defaults under
// "palette.recent" as a JSON array of command ids (the store keeps text,
// not lists).
//
// Anything else stored there (no value, bytes, text that is no JSON array
// of strings) reads as no recent commands; a longer list reads as its first
// 20. Main thread only.
struct CommandRecents {
    static constexpr std::string_view key = "palette.recent";
    static constexpr std::size_t capacity = 20;

    std::shared_ptr<UserDefaults> defaults;

    std::vector<std::string> load() const;
    // Puts `id` first, drops its older place and the ids beyond 20, and
    // writes the list at once.
    void record(const std::string& id) const;
};

}  // namespace quillmere
