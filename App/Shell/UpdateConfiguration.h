#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere {

// Where the release feed is and which key signs it. A build carries both or
// has no updater at all: both come from the build's information dictionary
// (the CMake cache variables QUILLMERE_UPDATE_FEED_URL and
// QUILLMERE_UPDATE_PUBLIC_KEY, empty by default).
struct UpdateConfiguration {
    // The information dictionary's two keys; the updater reads the same ones.
    static constexpr const char* feedURLKey = "QuillmereFeedURL";
    static constexpr const char* publicKeyKey = "QuillmerePublicEDKey";

    using InfoValue = std::variant<std::string, std::int64_t, double, bool>;
    using InfoDictionary = std::map<std::string, InfoValue, std::less<>>;

    std::string feedURL;    // https, with a host
    std::string publicKey;  // not empty

    // The configuration the dictionary holds: a feed address that parses as
    // written (nothing trimmed), whose scheme is exactly "https" and which has
    // a host, and a public key that is a non-empty string. Anything else
    // gives none, silently.
    static std::optional<UpdateConfiguration> fromInfoDictionary(const InfoDictionary& info);
    // The dictionary this build carries: an entry for each cache variable set.
    static InfoDictionary buildInfoDictionary();
    // The version this build calls itself (QUILLMERE_APP_VERSION).
    static std::string_view buildAppVersion();
    static std::optional<UpdateConfiguration> fromBuild() {
        return fromInfoDictionary(buildInfoDictionary());
    }

    // The scheme and host of an absolute address, or none when `address` does
    // not parse (spaces, control or non-ASCII characters, no scheme, a bad
    // port). The host is empty when the address has none.
    struct Address {
        std::string scheme;
        std::string host;
    };
    static std::optional<Address> parseAddress(std::string_view address);
    // An address the app may fetch or open: exactly "https", with a host.
    static bool isSecureAddress(std::string_view address);

    friend bool operator==(const UpdateConfiguration&, const UpdateConfiguration&) = default;
};

}  // namespace quillmere
