/*
 * Builds the fixed descriptions of the status items: module items take their interval and
 * placeholder symbol from a table, while the compact item is put together by hand. Both start with
 * placeholder values in both lines, to be shown until there is something to draw.
 */
#include "App/MenuBar/ItemDescriptor.h"

#include <chrono>

#include "App/MenuBar/CompactModel.h"

namespace quillmere {

namespace {

using std::chrono::seconds;

struct ModuleItemRow {
    MenuBarModule module;
    Duration interval;
    const char* placeholderSymbol;
};

// Battery and sensors change slowly; their items sample less often.
constexpr ModuleItemRow moduleItemRows[] = {
    {MenuBarModule::cpu, seconds(2), "cpu"},
    {MenuBarModule::memory, seconds(2), "memorychip"},
    {MenuBarModule::network, seconds(2), "network"},
    {MenuBarModule::battery, seconds(5), "battery.0percent"},
    {MenuBarModule::sensors, seconds(5), "thermometer.medium"},
};

// A module that has no row gets the first one, the CPU's, so a new module needs its own row to get
// its own interval and symbol.
const ModuleItemRow& rowOf(MenuBarModule module) {
    for (const auto& row : moduleItemRows) {
        if (row.module == module) {
            return row;
        }
    }
    return moduleItemRows[0];
}

}  // namespace

ItemDescriptor::ItemDescriptor(MenuBarModule module)
    : id(rawValue(module)), title(quillmere::title(module)), module(module) {
    const ModuleItemRow& row = rowOf(module);
    interval = row.interval;
    // The function captures the module by value and not the descriptor, so it stays valid in
    // copies of the descriptor.
    spec = [module](ItemStyle) { return rendererSpec(module); };
    placeholder.symbol = std::string(row.placeholderSymbol);
    placeholder.value = DisplayValue::placeholder();
    placeholder.secondary = DisplayValue::placeholder();
}

const ItemDescriptor& ItemDescriptor::compact() {
    // A function-local static is initialised once, on the first call, and the returned reference
    // stays good afterwards. `module` is left empty, which tells this item from the module items.
    static const ItemDescriptor descriptor = [] {
        ItemDescriptor made;
        made.id = "compact";
        made.title = "Compact";
        made.interval = seconds(2);
        // The same widths whatever the style: the compact item always draws
        // two lines.
        made.spec = [](ItemStyle) { return CompactModel::rendererSpec(); };
        made.placeholder.value = DisplayValue::placeholder();
        made.placeholder.secondary = DisplayValue::placeholder();
        return made;
    }();
    return descriptor;
}

}  // namespace quillmere
