#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quillmere::testing {

// A throw-away directory tree for files with odd contents, or a writable copy
// of a recorded fixture tree whose counter files a test rewrites between two
// reads.
class TempTree {
public:
    TempTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmere-tree-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    // A copy of `fixture` (a directory); symbolic links are copied as links,
    // so the relative links of a recorded /sys tree keep pointing inside it.
    explicit TempTree(const std::filesystem::path& fixture) : TempTree() {
        std::filesystem::copy(fixture, root_,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks);
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }

    void write(std::string_view path, std::string_view contents) const {
        const std::filesystem::path full = std::filesystem::path(root_) / path.substr(1);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << contents;
    }
    void link(std::string_view path, const std::string& target) const {
        const std::filesystem::path full = std::filesystem::path(root_) / path.substr(1);
        std::filesystem::create_directories(full.parent_path());
        std::filesystem::create_directory_symlink(target, full);
    }
    void directory(std::string_view path) const {
        std::filesystem::create_directories(std::filesystem::path(root_) / path.substr(1));
    }

private:
    std::string root_;
};

}  // namespace quillmere::testing
