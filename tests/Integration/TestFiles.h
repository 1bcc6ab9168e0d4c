/*
 * Returns a fixture's bytes unchanged; a file that cannot be opened gives an empty string, not an
 * error.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace quillmere::testing {

inline std::string fixture(const std::string& name) {
    std::ifstream file(std::string(QUILLMERE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace quillmere::testing
