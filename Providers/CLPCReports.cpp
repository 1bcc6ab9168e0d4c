/*
 * Maps a driver's bundle identifier to hand-built descriptions of its three energy channels. The
 * lookup passes two gates, the system's major version and then the table, and failing either gives
 * nothing instead of a guess. The table supplies only the low halves of the identifiers; the high
 * halves are added when the channels are built.
 */
#include "Providers/CLPCReports.h"

namespace quillmere {

const std::map<std::string, CLPCReports::Keys, std::less<>>& CLPCReports::table() {
    // Each row lists the CPU, GPU and ANE keys, then the verified flag, so the order of the
    // numbers matters. The transparent comparator lets a string_view be looked up without building
    // a string.
    static const std::map<std::string, Keys, std::less<>> rows = {
        {"com.apple.driver.AppleT6000CLPCv3", {0x47479059, 0x4519BF1E, 0x9AAA17F8, false}},
        {"com.apple.driver.AppleT6002CLPC", {0xB501816B, 0x9E2C3E8B, 0x14D5A574, false}},
        {"com.apple.driver.AppleT6020CLPC", {0xE301CD75, 0x8F34CC7A, 0x7415FB0F, true}},
        {"com.apple.driver.AppleT6022CLPC", {0x76F5FD21, 0x90624499, 0x3C097307, false}},
        {"com.apple.driver.AppleT6030CLPC", {0xBE03A01A, 0x472D6C9C, 0xB8990C38, false}},
        {"com.apple.driver.AppleT6031CLPC", {0xD81E0084, 0x1085F98B, 0x313A3BE1, false}},
        {"com.apple.driver.AppleT6032CLPC", {0xF4A21308, 0x85E80513, 0x63DC8E25, false}},
        {"com.apple.driver.AppleT6041CLPC", {0x263CF1F0, 0x22E4CF59, 0x7849FB5C, false}},
        {"com.apple.driver.AppleT6050CLPC", {0xD3AB60BB, 0x27CD4CE5, 0x8C0F1C59, false}},
        {"com.apple.driver.AppleT6050dCLPC", {0x18B3010E, 0xEDECA11A, 0x188BD883, false}},
        {"com.apple.driver.AppleT8103CLPCv3", {0x2CDD31F2, 0x21BECF42, 0x0667FB81, false}},
        {"com.apple.driver.AppleT8112CLPC", {0xB5435137, 0x638D9D52, 0xEA089C36, false}},
        {"com.apple.driver.AppleT8122CLPC", {0x54B51C99, 0xCE2DD9DC, 0x960AFE2F, false}},
        {"com.apple.driver.AppleT8132CLPC", {0x4A854D94, 0x3B3E3B79, 0x1FF4A9EC, false}},
        {"com.apple.driver.AppleT8140CLPC", {0x9BF54436, 0xEF70589C, 0x569D941B, false}},
        {"com.apple.driver.AppleT8142CLPC", {0x43708744, 0x6A010933, 0xBC5EFDF0, false}},
        {"com.apple.driver.AppleT8152CLPC", {0x485D4BFC, 0x11784654, 0x9380C6BB, false}},
    };
    return rows;
}

std::optional<std::vector<IOReportHiddenChannel>> CLPCReports::hiddenChannels(
    std::string_view bundleIdentifier, std::uint64_t registryEntryID, int macOSMajor) {
    // The keys hold for one major version only, so any other is turned away before the table is
    // consulted.
    if (macOSMajor != macOSMajorVersion) {
        return std::nullopt;
    }
    const auto row = table().find(bundleIdentifier);
    if (row == table().end()) {
        return std::nullopt;
    }
    // The upper 32 bits of a report identifier name the counter's kind.
    const auto report = [](std::uint64_t kind, std::uint32_t low) { return (kind << 32) + low; };
    const Keys& keys = row->second;
    // For the T6000 row the CPU identifier is 0x10 shifted up 32 bits plus 0x47479059, which is
    // 0x1047479059. The verified flag is not consulted here, so unverified rows yield channels
    // too.
    return std::vector<IOReportHiddenChannel>{
        IOReportHiddenChannel::clpcEnergy(registryEntryID, report(0x10, keys.cpu), "CPU Energy"),
        IOReportHiddenChannel::clpcEnergy(registryEntryID, report(0x19, keys.gpu), "GPU Energy"),
        IOReportHiddenChannel::clpcEnergy(registryEntryID, report(0x18, keys.ane), "ANE Energy"),
    };
}

}  // namespace quillmere
