/*
 * Owns one SMC connection from construction to destruction and turns key requests into user-client
 * calls. A caller first gets a key's size and type from info, which asks the shared cache before
 * the kernel, then hands both to value, which reads the bytes and has SMCDecoder interpret them.
 * keyCount follows that same path for "#KEY", and key turns a list position into a key.
 */
#include "Shims/SMCConnection.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "Shims/SMCDecoder.h"
#include "Shims/SMCUserClient.h"
#include "Shims/ShimError.h"

namespace quillmere {
namespace {

constexpr int maxValueSize = 32;

// Callers test the signed size before casting it, since -1 would become 4294967295; the upper
// bound also keeps reads within the stack buffer in value.
bool validSize(int size) {
    return size >= 1 && size <= maxValueSize;
}

}  // namespace

SMCConnection::InfoCache& SMCConnection::InfoCache::shared() {
    static InfoCache cache;
    return cache;
}

std::optional<SMCKeyInfo> SMCConnection::InfoCache::lookup(SMCKey key) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key.code);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void SMCConnection::InfoCache::store(SMCKey key, const SMCKeyInfo& info) {
    // Two connections that miss the same key at once may both ask the kernel; the later store
    // simply overwrites the earlier one.
    const std::lock_guard lock(mutex_);
    entries_[key.code] = info;
}

SMCConnection::SMCConnection() : SMCConnection(IOKitFunctions::system()) {}

SMCConnection::SMCConnection(const IOKitFunctions& functions, InfoCache& cache)
    : functions_(&functions), cache_(&cache) {
    const std::int32_t result = shimSMCOpen(functions, &connection_);
    if (result != 0) {
        // Throwing here means the destructor never runs, so no close is attempted on a connection
        // that was not opened.
        throw ShimError("AppleSMC could not be opened (" + std::to_string(result) + ")");
    }
    open_ = true;
}

SMCConnection::~SMCConnection() {
    if (open_) {
        shimSMCClose(*functions_, connection_);
    }
}

SMCConnection::SMCConnection(SMCConnection&& other) noexcept
    : functions_(other.functions_),
      cache_(other.cache_),
      connection_(other.connection_),
      open_(other.open_) {
    // Both objects now hold the same connection number; clearing this flag leaves the new one
    // alone to close it.
    other.open_ = false;
}

std::optional<SMCKeyInfo> SMCConnection::info(SMCKey key) {
    if (auto cached = cache_->lookup(key)) {
        return cached;
    }
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    // The size is checked while still unsigned, before the cast to int, and a rejected answer
    // never reaches the cache.
    if (shimSMCKeyInfo(*functions_, connection_, key.code, &size, &type) != 0 || size < 1 ||
        size > static_cast<std::uint32_t>(maxValueSize)) {
        return std::nullopt;
    }
    // The type code is packed like a key and reads the same way.
    const SMCKeyInfo info{static_cast<int>(size), SMCKey(type).description()};
    cache_->store(key, info);
    return info;
}

std::optional<double> SMCConnection::value(SMCKey key, int size, std::string_view type) {
    if (!validSize(size)) {
        return std::nullopt;
    }
    std::array<std::uint8_t, maxValueSize> bytes{};
    if (shimSMCRead(*functions_, connection_, key.code, static_cast<std::uint32_t>(size),
                    bytes.data()) != 0) {
        return std::nullopt;
    }
    return SMCDecoder::decode(std::span(bytes.data(), static_cast<std::size_t>(size)), type);
}

std::optional<std::vector<std::uint8_t>> SMCConnection::read(SMCKey key, int size) {
    if (!validSize(size)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    if (shimSMCRead(*functions_, connection_, key.code, static_cast<std::uint32_t>(size),
                    bytes.data()) != 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::int64_t> SMCConnection::keyCount() {
    constexpr SMCKey countKey = "#KEY";
    const auto information = info(countKey);
    if (!information) {
        return std::nullopt;
    }
    const auto count = value(countKey, information->size, information->type);
    // The bounds also keep the cast below within std::int64_t. A "ui32" count of 00 00 01 F4 gives
    // 500.
    if (!count || !std::isfinite(*count) || *count < 0 || *count > 4294967295.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*count);
}

std::optional<SMCKey> SMCConnection::key(std::int64_t index) {
    // Without this test the cast below would wrap, and 4294967296 would ask for index 0.
    if (index < 0 || index > 4294967295) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    if (shimSMCKeyAtIndex(*functions_, connection_, static_cast<std::uint32_t>(index), &code) !=
        0) {
        return std::nullopt;
    }
    return SMCKey(code);
}

}  // namespace quillmere
