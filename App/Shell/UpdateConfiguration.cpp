/*
 * Decides whether a build has a usable update configuration. buildInfoDictionary turns the build's
 * constants into a dictionary, and fromInfoDictionary takes the feed address and key out of it,
 * passing the address through isSecureAddress and so parseAddress. The functions share no state
 * and report a refusal through an empty optional or false, not an exception.
 */
#include "App/Shell/UpdateConfiguration.h"

#include "App/Shell/UpdateBuildConfiguration.h"

namespace quillmere {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<UpdateConfiguration::Address> UpdateConfiguration::parseAddress(
    std::string_view address) {
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return std::nullopt;
        }
    }
    // The first colon ends the scheme. Colon position 0 means an empty scheme, and testing it
    // first keeps address[0] within bounds for what follows.
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(address[0])) {
        return std::nullopt;
    }
    Address parsed;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    parsed.scheme = std::string(address.substr(0, colon));
    std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        return parsed;  // an address without an authority, such as "mailto:"
    }
    rest.remove_prefix(2);
    // The authority ends at the first slash, question mark or hash; with none of them,
    // find_first_of gives npos and substr takes the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information has to go before the port is looked for, or its colon would be taken for
    // the port's: "u:p@host:8443" becomes "host:8443", giving host "host" and port "8443".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    // A bracketed IPv6 host contains colons itself, so the port may only start after the closing
    // bracket: "[::1]:80" gives host "[::1]", brackets kept, and port "80".
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else {
        const auto portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            port = authority.substr(portColon + 1);
        }
    }
    // The port is checked but not returned. An empty one passes, so "host:" parses like "host".
    for (const char c : port) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    parsed.host = std::string(host);
    return parsed;
}

bool UpdateConfiguration::isSecureAddress(std::string_view address) {
    const auto parsed = parseAddress(address);
    // parseAddress keeps the scheme's case, so "HTTPS" is refused here.
    return parsed && parsed->scheme == "https" && !parsed->host.empty();
}

std::optional<UpdateConfiguration> UpdateConfiguration::fromInfoDictionary(
    const InfoDictionary& info) {
    const auto feed = info.find(feedURLKey);
    const auto key = info.find(publicKeyKey);
    if (feed == info.end() || key == info.end()) {
        return std::nullopt;
    }
    // get_if gives null when the entry holds a number or bool, so a wrongly typed value ends in no
    // configuration instead of an exception.
    const auto* feedText = std::get_if<std::string>(&feed->second);
    const auto* keyText = std::get_if<std::string>(&key->second);
    if (feedText == nullptr || keyText == nullptr || keyText->empty()) {
        return std::nullopt;
    }
    if (!isSecureAddress(*feedText)) {
        return std::nullopt;
    }
    return UpdateConfiguration{*feedText, *keyText};
}

std::string_view UpdateConfiguration::buildAppVersion() { return build_configuration::appVersion; }

UpdateConfiguration::InfoDictionary UpdateConfiguration::buildInfoDictionary() {
    InfoDictionary info;
    const std::string_view feed = build_configuration::updateFeedURL;
    const std::string_view key = build_configuration::updatePublicKey;
    // An unset constant adds no entry, so fromInfoDictionary already stops at its lookup.
    if (!feed.empty()) {
        info.emplace(feedURLKey, std::string(feed));
    }
    if (!key.empty()) {
        info.emplace(publicKeyKey, std::string(key));
    }
    return info;
}

}  // namespace quillmere
