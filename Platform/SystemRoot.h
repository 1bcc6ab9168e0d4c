#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Where the system's /proc, /sys and /dev are found. The live machine is "/";
// tests point it at a small tree that mimics a real machine, so every reader
// of kernel files can run on recorded data.
class SystemRoot {
public:
    SystemRoot() = default;
    explicit SystemRoot(std::string root);

    static const SystemRoot& live();

    bool isLive() const { return prefix_.empty(); }

    // The root-relative form of an absolute path ("/proc/stat").
    std::string path(std::string_view absolute) const;

private:
    std::string prefix_;  // empty for "/", else the root without a trailing slash
};

}  // namespace quillmere
