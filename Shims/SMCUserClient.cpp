/*
 * Wraps each SMC request as one exchange of parameter records over an open connection. The command
 * functions fill a zeroed input with a command and its arguments, pass it through call, and copy
 * out the fields they need only when the result is 0, so a failure leaves the caller's outputs
 * untouched.
 */
#include "Shims/SMCUserClient.h"

#include <cstring>

namespace quillmere {
namespace {

// Two layers can fail separately: the kernel may return 0 while the SMC reports an error in the
// record. With kernel 0 and a result byte of 7 this gives 7; a nonzero kernel result wins, and the
// record is then not consulted.
std::int32_t call(const IOKitFunctions& functions, std::uint32_t connection,
                  const SMCParamRecord& input, SMCParamRecord& output) {
    std::size_t outputSize = sizeof output;
    const std::int32_t kernel = functions.connectCallStructMethod(
        connection, SMCCommand::selector, &input, sizeof input, &output, &outputSize);
    if (kernel != 0) {
        return kernel;
    }
    return output.result;
}

SMCParamRecord zeroed() {
    SMCParamRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

}  // namespace

std::int32_t shimSMCOpen(const IOKitFunctions& functions, std::uint32_t* connection) {
    const std::uint32_t service = functions.getMatchingService("AppleSMC");
    if (service == 0) {
        return kIOReturnNotFound;
    }
    const std::int32_t result = functions.serviceOpen(service, 0, connection);
    // The service reference is needed only for opening, so it is released whether or not the open
    // succeeded.
    functions.objectRelease(service);
    return result;
}

std::int32_t shimSMCClose(const IOKitFunctions& functions, std::uint32_t connection) {
    return functions.serviceClose(connection);
}

std::int32_t shimSMCKeyInfo(const IOKitFunctions& functions, std::uint32_t connection,
                            std::uint32_t key, std::uint32_t* size, std::uint32_t* type) {
    SMCParamRecord input = zeroed();
    SMCParamRecord output = zeroed();
    input.key = key;
    input.command = SMCCommand::keyInfo;
    const std::int32_t result = call(functions, connection, input, output);
    if (result == 0) {
        *size = output.dataSize;
        *type = output.dataType;
    }
    return result;
}

std::int32_t shimSMCRead(const IOKitFunctions& functions, std::uint32_t connection,
                         std::uint32_t key, std::uint32_t size, std::uint8_t* destination) {
    // Checked before the call because the memcpy below takes size bytes out of the record's
    // 32-byte array.
    if (size > sizeof(SMCParamRecord::bytes)) {
        return kIOReturnBadArgument;
    }
    SMCParamRecord input = zeroed();
    SMCParamRecord output = zeroed();
    input.key = key;
    input.dataSize = size;
    input.command = SMCCommand::readValue;
    const std::int32_t result = call(functions, connection, input, output);
    if (result == 0) {
        std::memcpy(destination, output.bytes, size);
    }
    return result;
}

std::int32_t shimSMCKeyAtIndex(const IOKitFunctions& functions, std::uint32_t connection,
                               std::uint32_t index, std::uint32_t* key) {
    SMCParamRecord input = zeroed();
    SMCParamRecord output = zeroed();
    input.index = index;
    input.command = SMCCommand::keyAtIndex;
    const std::int32_t result = call(functions, connection, input, output);
    if (result == 0) {
        *key = output.key;
    }
    return result;
}

}  // namespace quillmere
