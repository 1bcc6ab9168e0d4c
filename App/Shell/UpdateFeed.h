#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "App/Shell/Ed25519PublicKey.h"

namespace quillmere {

// One release the feed offers.
struct UpdateRelease {
    std::string version;         // dotted numbers, compared as numbers: "1.10.0"
    std::string displayVersion;  // what the user reads: "1.10"
    std::string page;            // the https page the user opens
    std::string notes;           // plain text
    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// The signed release feed: a JSON document of at most 64 KiB, with its
// detached 64-byte Ed25519 signature beside it at the feed's address plus
// ".sig". Nothing in it is read before the signature over its exact bytes
// holds.
//
//   {"app": "com.kestrova.quillmere", "issued": 1765700000,
//    "releases": [{"version": "1.2.0", "displayVersion": "1.2",
//                  "page": "https://…", "notes": "…"}]}
//
// "issued" (seconds since 1970) only grows: a feed older than one already
// seen is refused, so an old signed feed cannot be replayed.
struct UpdateFeed {
    static constexpr std::size_t maximumSize = 64 * 1024;
    static constexpr const char* appIdentifier = "com.kestrova.quillmere";
    static constexpr const char* signatureSuffix = ".sig";

    std::string app;
    std::int64_t issued = 0;
    std::vector<UpdateRelease> releases;

    enum class Refusal { oversize, badSignature, malformed, otherApp, replayed };
    static std::string_view sentence(Refusal refusal);

    struct Opened {
        std::int64_t issued;
        // The newest release above the running version, if any.
        std::optional<UpdateRelease> newer;
    };
    using Outcome = std::variant<Opened, Refusal>;

    // Checks, in order: size, signature, then the content (strict JSON, every
    // version and page well formed, the app's identifier, not older than
    // `lastIssued`).
    static Outcome open(std::string_view bytes, std::string_view signature,
                        const Ed25519PublicKey& key, std::string_view currentVersion,
                        std::optional<std::int64_t> lastIssued);

    // Dotted numbers of 1 to 4 parts, each 0 to 999999: -1, 0 or 1; none when
    // either is not such a version. "1.2" equals "1.2.0".
    static std::optional<int> compareVersions(std::string_view a, std::string_view b);
};

}  // namespace quillmere
