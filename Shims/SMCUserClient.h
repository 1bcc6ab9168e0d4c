#pragma once

#include <cstddef>
#include <cstdint>

#include "Shims/IOKitFunctions.h"

namespace quillmere {

// The record exchanged with the AppleSMC user client, 80 bytes, multi-byte
// fields in the host's byte order. Both records are zeroed before each call.
struct SMCParamRecord {
    std::uint32_t key;            // input of commands 5 and 9; output of command 8
    std::uint8_t reserved[24];
    std::uint32_t dataSize;       // input of command 5 (bytes wanted); output of command 9
    std::uint32_t dataType;       // output of command 9, packed like a key
    std::uint8_t dataAttributes;  // not read
    std::uint8_t padding1[3];
    std::uint8_t result;          // 0 success, else the SMC's own error code
    std::uint8_t status;          // not read
    std::uint8_t command;         // 5 read a value, 8 key at an index, 9 key information
    std::uint8_t padding2;
    std::uint32_t index;          // input of command 8
    std::uint8_t bytes[32];       // output of command 5
};
static_assert(sizeof(SMCParamRecord) == 80);
static_assert(offsetof(SMCParamRecord, dataSize) == 28);
static_assert(offsetof(SMCParamRecord, dataType) == 32);
static_assert(offsetof(SMCParamRecord, result) == 40);
static_assert(offsetof(SMCParamRecord, command) == 42);
static_assert(offsetof(SMCParamRecord, index) == 44);
static_assert(offsetof(SMCParamRecord, bytes) == 48);

struct SMCCommand {
    static constexpr std::uint8_t readValue = 5;
    static constexpr std::uint8_t keyAtIndex = 8;
    static constexpr std::uint8_t keyInfo = 9;
    // The user client's struct method that takes a parameter record.
    static constexpr std::uint32_t selector = 2;
};

// The SMC user-client calls. Each command call gives the kernel's result
// when it is not 0, else the record's result byte when that is not 0, else 0.

// Opens a connection to the first "AppleSMC" service; kIOReturnNotFound
// (leaving `connection` alone) when there is none.
std::int32_t shimSMCOpen(const IOKitFunctions& functions, std::uint32_t* connection);
std::int32_t shimSMCClose(const IOKitFunctions& functions, std::uint32_t connection);
// Command 9: the key's value size and type code.
std::int32_t shimSMCKeyInfo(const IOKitFunctions& functions, std::uint32_t connection,
                            std::uint32_t key, std::uint32_t* size, std::uint32_t* type);
// Command 5: `size` bytes of the key's value into `destination`; a size
// above 32 gives kIOReturnBadArgument without a call.
std::int32_t shimSMCRead(const IOKitFunctions& functions, std::uint32_t connection,
                         std::uint32_t key, std::uint32_t size, std::uint8_t* destination);
// Command 8: the key at a position of the SMC's key list.
std::int32_t shimSMCKeyAtIndex(const IOKitFunctions& functions, std::uint32_t connection,
                               std::uint32_t index, std::uint32_t* key);

}  // namespace quillmere
