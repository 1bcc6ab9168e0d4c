/*
 * Turns the bytes of a signed release feed into either the newest release worth offering or a
 * reason for refusal. open() runs its checks as a chain in which the first failure decides the
 * answer, and parsing starts once the signature has held. releaseFrom() validates each entry by
 * throwing, and open() turns the exception into a refusal. Validation and comparison share one
 * version parser, so a release that was accepted can also be compared. Nothing is kept between
 * calls: the caller passes in the last issue time and gets the new one back in Opened.
 */
#include "App/Shell/UpdateFeed.h"

#include <array>

#include "App/Shell/UpdateConfiguration.h"
#include "Platform/CodingError.h"
#include "Platform/StrictJSON.h"

namespace quillmere {

namespace {

using Json = json_coding::Json;

constexpr std::size_t maximumVersionParts = 4;
using VersionParts = std::array<std::uint32_t, maximumVersionParts>;

// Parts that are not given stay zero, so "1.2" becomes {1, 2, 0, 0} and equals "1.2.0".
std::optional<VersionParts> versionParts(std::string_view text) {
    VersionParts parts{};
    std::size_t count = 0;
    std::size_t digits = 0;
    std::uint32_t current = 0;
    for (const char c : text) {
        if (c == '.') {
            // Refuses an empty part, as in "1..2", and a fourth dot, which keeps index 3 free for
            // the last part stored after the loop.
            if (digits == 0 || count + 1 >= maximumVersionParts) {
                return std::nullopt;
            }
            parts[count++] = current;
            current = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // Six digits cap a part at 999999, far below overflow. Leading zeros count as digits:
            // "007" is 7, but "0000001" is refused.
            if (++digits > 6) {
                return std::nullopt;
            }
            current = current * 10 + static_cast<std::uint32_t>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    // Catches empty text and a trailing dot, as in "1.2.".
    if (digits == 0) {
        return std::nullopt;
    }
    parts[count] = current;
    return parts;
}

UpdateRelease releaseFrom(const Json& value) {
    json_coding::requireObject(value, "release");
    UpdateRelease release;
    release.version = json_coding::required<std::string>(value, "version");
    release.displayVersion = json_coding::required<std::string>(value, "displayVersion");
    release.page = json_coding::required<std::string>(value, "page");
    release.notes = json_coding::optional<std::string>(value, "notes").value_or("");
    if (!versionParts(release.version) || release.displayVersion.empty() ||
        release.displayVersion.size() > 64 || !UpdateConfiguration::isSecureAddress(release.page)) {
        throw DecodingError("release: a version or page that is not well formed");
    }
    return release;
}

}  // namespace

std::string_view UpdateFeed::sentence(Refusal refusal) {
    switch (refusal) {
        case Refusal::oversize:
            return "The update feed is larger than 64 KB.";
        case Refusal::badSignature:
            return "The update feed is not signed with Quillmere's key.";
        case Refusal::malformed:
            return "The update feed could not be read.";
        case Refusal::otherApp:
            return "The update feed is for another app.";
        case Refusal::replayed:
            return "The update feed is older than one already seen.";
    }
    return "The update feed could not be read.";
}

std::optional<int> UpdateFeed::compareVersions(std::string_view a, std::string_view b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right) {
        return std::nullopt;
    }
    if (*left == *right) {
        return 0;
    }
    // Arrays compare part by part from the left, so 1.10 ranks above 1.9.
    return *left < *right ? -1 : 1;
}

UpdateFeed::Outcome UpdateFeed::open(std::string_view bytes, std::string_view signature,
                                     const Ed25519PublicKey& key, std::string_view currentVersion,
                                     std::optional<std::int64_t> lastIssued) {
    if (bytes.size() > maximumSize) {
        return Refusal::oversize;
    }
    if (!key.verifies(bytes, signature)) {
        return Refusal::badSignature;
    }
    UpdateFeed feed;
    try {
        const Json document = json_coding::parse(bytes);
        json_coding::requireObject(document, "feed");
        feed.app = json_coding::required<std::string>(document, "app");
        feed.issued = json_coding::required<std::int64_t>(document, "issued");
        const Json* releases = json_coding::member(document, "releases");
        if (releases == nullptr || !releases->is_array()) {
            return Refusal::malformed;
        }
        // One bad release makes the whole feed malformed; an empty list is accepted and offers
        // nothing.
        for (const Json& release : *releases) {
            feed.releases.push_back(releaseFrom(release));
        }
    } catch (const std::exception&) {
        return Refusal::malformed;
    }
    if (feed.app != appIdentifier) {
        return Refusal::otherApp;
    }
    // An equal time passes, so the same feed can be opened again.
    if (lastIssued && feed.issued < *lastIssued) {
        return Refusal::replayed;
    }
    Opened opened{feed.issued, std::nullopt};
    for (const UpdateRelease& release : feed.releases) {
        const auto aboveUs = compareVersions(release.version, currentVersion);
        if (!aboveUs || *aboveUs <= 0) {
            continue;
        }
        // Strictly greater keeps the first of equal versions. Running 1.2.0 with 1.1.0, 1.9.0 and
        // 1.10.0 on offer, 1.1.0 is skipped, 1.9.0 is taken and 1.10.0 replaces it.
        if (!opened.newer || compareVersions(release.version, opened.newer->version) > 0) {
            opened.newer = release;
        }
    }
    return opened;
}

}  // namespace quillmere
