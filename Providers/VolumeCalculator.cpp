/*
 * Builds the displayed volumes from the listed file systems. Each entry passes VolumeFilter first,
 * then gets its name, flags and byte sizes, and is paired with a sort key made from that name. The
 * pairs are sorted and the volumes moved out, so the keys never leave this code.
 */
#include "Providers/VolumeCalculator.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Providers/VolumeFilter.h"

namespace quillmere {

namespace {

// Caps at the largest 64-bit value instead of wrapping, so an absurd block count cannot show up as
// a small volume: 2^60 blocks of 4096 bytes would otherwise wrap to 0.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return product;
}

std::string displayName(const VolumeInfo& info, bool isStartup) {
    if (!info.name.empty()) {
        return info.name;
    }
    if (isStartup) {
        return std::string(VolumeCalculator::systemVolumeName);
    }
    // Keeps the last non-empty component of the mount point, so trailing or doubled slashes do no
    // harm: "/media/usb/" gives "usb". A path without any component is returned whole.
    std::string_view rest = info.mountPoint;
    std::string_view last;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (!component.empty()) {
            last = component;
        }
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return last.empty() ? info.mountPoint : std::string(last);
}

// The key names sort by: lowercased by the full Unicode mapping (ẞ to ß, Ä
// to ä, Ω to ω; no language's special rules), then composed (NFC), so that
// canonically equivalent spellings give the same key. Kept as UTF-8, whose
// byte order is the order of the Unicode scalar values.
std::string sortKey(const std::string& name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);  // bad bytes: U+FFFD
    text.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        text = nfc->normalize(text, status);
    }
    if (U_FAILURE(status)) {
        return name;  // ICU without its data: byte order is still an order
    }
    std::string key;
    text.toUTF8String(key);
    return key;
}

}  // namespace

std::vector<Volume> VolumeCalculator::volumes(const std::vector<VolumeInfo>& infos) {
    // Holds the key beside its volume so that it is computed once, not in each comparison.
    struct Keyed {
        Volume volume;
        std::string key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(infos.size());
    for (const VolumeInfo& info : infos) {
        if (!VolumeFilter::includes(info)) {
            continue;
        }
        Volume volume;
        volume.isStartup = info.mountPoint == "/";
        volume.name = displayName(info, volume.isStartup);
        volume.mountPoint = info.mountPoint;
        // Only a leading "/dev/" counts: "/dev/nvme0n1p2" becomes "nvme0n1p2", and a source such
        // as "tmpfs" gives an empty device.
        volume.device = info.device.rfind("/dev/", 0) == 0 ? info.device.substr(5) : std::string();
        volume.fileSystem = info.fileSystem;
        // The startup volume counts as internal whatever the listing says; the others keep an
        // unknown as unknown.
        volume.isInternal = volume.isStartup ? std::optional<bool>(true) : info.isInternal;
        volume.isReadOnly = !volume.isStartup && (info.flags & VolumeInfo::flagReadOnly) != 0;
        volume.totalBytes = saturatingProduct(info.totalBlocks, info.blockSize);
        volume.availableBytes = saturatingProduct(info.availableBlocks, info.blockSize);
        volume.freeBytes = saturatingProduct(info.freeBlocks, info.blockSize);
        std::string key = sortKey(volume.name);
        keyed.push_back({std::move(volume), std::move(key)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.volume.isStartup != b.volume.isStartup) {
            return a.volume.isStartup;
        }
        const bool aInternal = a.volume.isInternal.value_or(false);
        // Unknown sorts together with external, after the internal volumes.
        const bool bInternal = b.volume.isInternal.value_or(false);
        if (aInternal != bInternal) {
            return aInternal;
        }
        if (a.key != b.key) {
            return a.key < b.key;
        }
        // Decides between names with equal keys, such as "Data" and "data", so their order does
        // not depend on the listing.
        return a.volume.mountPoint < b.volume.mountPoint;
    });
    std::vector<Volume> result;
    result.reserve(keyed.size());
    for (Keyed& entry : keyed) {
        result.push_back(std::move(entry.volume));
    }
    return result;
}

}  // namespace quillmere
