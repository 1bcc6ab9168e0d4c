#include "App/Pages/InterfaceNames.h"

#include <utility>

namespace quillmere {

namespace {

std::map<std::string, std::string, std::less<>>& table() {
    static std::map<std::string, std::string, std::less<>> names;
    return names;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& interfaceDisplayNames() {
    return table();
}

void refreshInterfaceNames() {
    // No source of localized names exists here: the table is replaced whole
    // by an empty one, so system names are shown.
    replaceInterfaceDisplayNames({});
}

void replaceInterfaceDisplayNames(std::map<std::string, std::string, std::less<>> names) {
    table() = std::move(names);
}

std::string interfaceDisplayName(std::string_view name) {
    const auto& names = table();
    if (const auto it = names.find(name); it != names.end()) {
        return it->second;
    }
    return std::string(name);
}

}  // namespace quillmere
