#pragma once

#include <string>
#include <vector>

#include "Shims/DynamicLibraryLoader.h"

namespace quillmere::testing {

// A loader that opens or refuses one library and lacks one chosen symbol,
// recording which names were asked for.
class ScriptedLoader final : public DynamicLibraryLoader {
public:
    bool opens = true;
    const char* error = nullptr;
    std::string missing;
    std::vector<std::string> asked;
    int opened = 0;

    void* open(const char*) override {
        ++opened;
        return opens ? this : nullptr;
    }
    void* symbol(void*, const char* name) override {
        asked.emplace_back(name);
        return missing == name ? nullptr : reinterpret_cast<void*>(&marker);
    }
    const char* lastError() override { return error; }

private:
    static void marker() {}
};

}  // namespace quillmere::testing
