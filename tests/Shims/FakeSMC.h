#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shims/IOKitFunctions.h"
#include "Shims/SMCKey.h"

namespace quillmere::testing {

// A stand-in for the AppleSMC user client. It reads and writes the 80-byte
// parameter records by byte offset, not through our record type, so a
// record laid out wrongly shows up as a wire error.
class FakeSMC {
public:
    FakeSMC();
    ~FakeSMC();
    FakeSMC(const FakeSMC&) = delete;
    FakeSMC& operator=(const FakeSMC&) = delete;

    static IOKitFunctions functions();

    // A key with its type and value bytes; the size it reports is the
    // number of bytes unless given.
    void add(SMCKey key, const std::string& type, std::vector<std::uint8_t> bytes,
             std::optional<std::uint32_t> reportedSize = std::nullopt);

    bool hasService = true;
    std::int32_t openResult = 0;
    std::uint32_t connection = 0x1234;

    struct Calls {
        int keyInfo = 0;
        int read = 0;
        int keyAtIndex = 0;
        int servicesReleased = 0;
        int closed = 0;
    };
    Calls calls;
    std::vector<std::string> wireErrors;

private:
    friend struct FakeSMCCalls;
    struct Key {
        std::uint32_t type;
        std::uint32_t size;
        std::vector<std::uint8_t> bytes;
    };
    static FakeSMC* current_;
    std::map<std::uint32_t, Key> keys_;
    std::vector<std::uint32_t> order_;
};

}  // namespace quillmere::testing
