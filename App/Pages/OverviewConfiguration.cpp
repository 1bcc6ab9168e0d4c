/*
 * Holds the ordered tile list in memory and mirrors it to the settings store as JSON. Construction
 * runs the stored bytes through decode and then normalized, so later code can count on one tile
 * per module of this machine. An edit builds a changed copy of the list and hands it to setTiles,
 * which compares and notifies, and then calls save, which encodes, stores and calls back.
 * Observers therefore hear of an edit before it reaches the store. Positions in neighbour count
 * visible tiles only, while move works on positions in the full list, hidden tiles included.
 */
#include "App/Pages/OverviewConfiguration.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace quillmere {

namespace {

// The iterator points into the vector passed in, so it holds only until that vector is changed or
// replaced.
std::vector<TileConfig>::const_iterator find(const std::vector<TileConfig>& tiles,
                                             DashboardModule module) {
    return std::find_if(tiles.begin(), tiles.end(),
                        [module](const TileConfig& tile) { return tile.module == module; });
}

bool contains(const std::vector<TileConfig>& tiles, DashboardModule module) {
    return find(tiles, module) != tiles.end();
}

}  // namespace

OverviewConfiguration::OverviewConfiguration(std::shared_ptr<UserDefaults> defaults,
                                             bool hasBattery)
    : defaults_(std::move(defaults)), hasBattery_(hasBattery), onChange_([] {}) {
    // A null store, an absent value and bytes that do not decode all leave this list empty, which
    // normalized turns into the defaults.
    std::vector<TileConfig> stored;
    if (defaults_) {
        if (const auto bytes = defaults_->data(storageKey)) {
            stored = decode(*bytes).value_or(std::vector<TileConfig>{});
        }
    }
    tiles_ = normalized(stored, hasBattery_);
}

void OverviewConfiguration::setTiles(std::vector<TileConfig> tiles) {
    if (tiles == tiles_) {
        return;
    }
    tiles_ = std::move(tiles);
    // Notified after the assignment, so an observer that reads tiles() sees the new list.
    observers_.notify();
}

std::vector<TileConfig> OverviewConfiguration::visibleTiles() const {
    std::vector<TileConfig> out;
    std::copy_if(tiles_.begin(), tiles_.end(), std::back_inserter(out),
                 [](const TileConfig& tile) { return tile.isVisible; });
    return out;
}

std::vector<DashboardModule> OverviewConfiguration::visibleModules() const {
    std::vector<DashboardModule> out;
    for (const TileConfig& tile : tiles_) {
        if (tile.isVisible) {
            out.push_back(tile.module);
        }
    }
    return out;
}

void OverviewConfiguration::update(DashboardModule module,
                                   const std::function<void(TileConfig&)>& change) {
    const auto it = find(tiles_, module);
    if (it == tiles_.end()) {
        return;
    }
    // The edit is made on a copy because tiles_ must still hold the old value when setTiles
    // compares; changed in place, the two lists would be equal and observers would hear nothing.
    TileConfig changed = *it;
    change(changed);
    if (changed == *it) {
        return;
    }
    std::vector<TileConfig> next = tiles_;
    // `it` points into tiles_, so its index is taken here, before setTiles replaces that vector
    // and invalidates the iterator.
    next[static_cast<std::size_t>(it - tiles_.begin())] = changed;
    setTiles(std::move(next));
    save();
}

void OverviewConfiguration::setVisible(DashboardModule module, bool visible) {
    update(module, [visible](TileConfig& tile) { tile.isVisible = visible; });
}

void OverviewConfiguration::setSize(TileSize size, DashboardModule module) {
    // update accepts whatever the change writes, so the size is checked first. A size outside the
    // set would otherwise be stored and then replaced by normalized at the next start.
    const auto allowed = allowedSizes(module);
    if (std::find(allowed.begin(), allowed.end(), size) == allowed.end()) {
        return;
    }
    update(module, [size](TileConfig& tile) { tile.size = size; });
}

void OverviewConfiguration::hide(DashboardModule module) {
    setVisible(module, false);
}

void OverviewConfiguration::move(DashboardModule dragged, DashboardModule target) {
    if (dragged == target) {
        return;
    }
    const auto from = find(tiles_, dragged);
    const auto to = find(tiles_, target);
    if (from == tiles_.end() || to == tiles_.end()) {
        return;
    }
    // Both indices refer to the list before the erase, and toIndex is not adjusted afterwards;
    // that gives the after-or-before rule. In [A, B, C, D], moving A onto C erases index 0 and
    // inserts at 2, giving [B, C, A, D]. Moving D onto B erases index 3 and inserts at 1, giving
    // [A, D, B, C]. The largest toIndex equals the shortened list's size, which is still a valid
    // insert position.
    const auto fromIndex = from - tiles_.begin();
    const auto toIndex = to - tiles_.begin();
    std::vector<TileConfig> next = tiles_;
    const TileConfig moved = next[static_cast<std::size_t>(fromIndex)];
    next.erase(next.begin() + fromIndex);
    next.insert(next.begin() + toIndex, moved);
    setTiles(std::move(next));
    save();
}

std::optional<DashboardModule> OverviewConfiguration::neighbour(DashboardModule module,
                                                                int offset) const {
    const auto visible = visibleModules();
    const auto it = std::find(visible.begin(), visible.end(), module);
    if (it == visible.end()) {
        return std::nullopt;
    }
    // Computed as a signed number so that stepping back from the first tile gives -1 and fails the
    // range check, where an unsigned index would wrap to a huge value.
    const auto index = static_cast<long>(it - visible.begin()) + offset;
    if (index < 0 || index >= static_cast<long>(visible.size())) {
        return std::nullopt;
    }
    return visible[static_cast<std::size_t>(index)];
}

void OverviewConfiguration::save() {
    // Without a store the list lives in memory only, yet onChange is still called below.
    if (defaults_) {
        if (auto bytes = encode(tiles_)) {
            defaults_->setData(storageKey, std::move(*bytes));
        }
    }
    if (onChange_) {
        onChange_();
    }
}

void OverviewConfiguration::resetToDefaults() {
    // setTiles stays silent when the list already is the default one, but save still writes it and
    // calls onChange.
    setTiles(defaultTiles(hasBattery_));
    save();
}

void OverviewConfiguration::setOnChange(std::function<void()> onChange) {
    // An empty function is replaced by one that does nothing, as in the constructor, so passing
    // one simply disconnects the callback.
    onChange_ = onChange ? std::move(onChange) : std::function<void()>([] {});
}

std::vector<TileConfig> OverviewConfiguration::defaultTiles(bool hasBattery) {
    using M = DashboardModule;
    using S = TileSize;
    // With a battery there are eleven tiles; without one there are ten, and a small cores tile
    // takes the battery tile's slot. Both membership and order matter, since normalized drops
    // modules not listed here and appends missing ones in this order.
    if (hasBattery) {
        return {
            {M::cpu, S::medium, true},       {M::memory, S::medium, true},
            {M::insights, S::medium, true},  {M::network, S::medium, true},
            {M::power, S::small, true},      {M::gpu, S::small, true},
            {M::sensors, S::small, true},    {M::battery, S::small, true},
            {M::processes, S::medium, true}, {M::cores, S::medium, true},
            {M::disk, S::small, false},
        };
    }
    return {
        {M::cpu, S::medium, true},       {M::memory, S::medium, true},
        {M::insights, S::medium, true},  {M::network, S::medium, true},
        {M::power, S::small, true},      {M::gpu, S::small, true},
        {M::sensors, S::small, true},    {M::cores, S::small, true},
        {M::processes, S::medium, true}, {M::disk, S::small, false},
    };
}

std::vector<TileConfig> OverviewConfiguration::normalized(const std::vector<TileConfig>& stored,
                                                          bool hasBattery) {
    const auto defaults = defaultTiles(hasBattery);
    if (stored.empty()) {
        return defaults;
    }
    // For example, stored [disk, cpu, disk, battery] on a machine without a battery keeps [disk,
    // cpu]; the next loop then appends memory, insights, network, power, gpu, sensors, cores and
    // processes.
    std::vector<TileConfig> out;
    for (const TileConfig& tile : stored) {
        if (contains(defaults, tile.module) && !contains(out, tile.module)) {
            out.push_back(tile);
        }
    }
    for (const TileConfig& tile : defaults) {
        // Checking `stored` is enough: a default module found there has already been copied to
        // `out` by the loop above.
        if (!contains(stored, tile.module)) {
            out.push_back(tile);
        }
    }
    for (TileConfig& tile : out) {
        const auto allowed = allowedSizes(tile.module);
        if (std::find(allowed.begin(), allowed.end(), tile.size) == allowed.end()) {
            // A stored small insights tile becomes medium and a large cores tile becomes small.
            // front() needs a non-empty list, so each case of allowedSizes must return at least
            // one size.
            tile.size = allowed.front();
        }
    }
    return out;
}

std::vector<TileSize> OverviewConfiguration::allowedSizes(DashboardModule module) {
    switch (module) {
        case DashboardModule::insights:
        case DashboardModule::processes:
            return {TileSize::medium, TileSize::large};
        case DashboardModule::cores:
            return {TileSize::small, TileSize::medium};
        default:
            return {TileSize::small, TileSize::medium, TileSize::large};
    }
}

std::string OverviewConfiguration::moveAnnouncement(std::string_view title, int position,
                                                    int count) {
    return std::string(title) + " moved to position " + std::to_string(position) + " of " +
           std::to_string(count);
}

std::optional<std::string> OverviewConfiguration::encode(const std::vector<TileConfig>& tiles) {
    // The ordered variant writes keys in the order they are set; the plain json type would sort
    // them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const TileConfig& tile : tiles) {
        nlohmann::ordered_json object;
        object["module"] = std::string(rawValue(tile.module));
        object["size"] = std::string(rawValue(tile.size));
        object["isVisible"] = tile.isVisible;
        array.push_back(std::move(object));
    }
    // dump throws when a string is not valid UTF-8; that becomes none, and save then leaves the
    // previously stored value in place.
    try {
        return array.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<TileConfig>> OverviewConfiguration::decode(std::string_view bytes) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested next.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        return std::nullopt;
    }
    // An empty array decodes to an empty list, not to none; the constructor ends up with the
    // defaults either way.
    std::vector<TileConfig> tiles;
    for (const auto& element : json) {
        if (!element.is_object()) {
            return std::nullopt;
        }
        const auto module = element.find("module");
        const auto size = element.find("size");
        const auto visible = element.find("isVisible");
        // The end checks come first because a missing key's iterator must not be dereferenced.
        // Additional keys are ignored.
        if (module == element.end() || size == element.end() || visible == element.end() ||
            !module->is_string() || !size->is_string() || !visible->is_boolean()) {
            return std::nullopt;
        }
        const auto parsedModule =
            dashboardModuleFromRawValue(module->get_ref<const std::string&>());
        const auto parsedSize = tileSizeFromRawValue(size->get_ref<const std::string&>());
        // A name that is not recognised rejects the whole list as well, so a single unknown module
        // or size costs the user the stored arrangement.
        if (!parsedModule || !parsedSize) {
            return std::nullopt;
        }
        tiles.push_back({*parsedModule, *parsedSize, visible->get<bool>()});
    }
    return tiles;
}

}  // namespace quillmere
