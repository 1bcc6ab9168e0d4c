/*
 * Plays an SMC user client from an in-memory key table, so SMC code can be tested without
 * hardware. The function table holds plain functions with no context argument, so they find the
 * fake through a static pointer that the constructor sets and the destructor clears. One fake may
 * live at a time, and the table works only while it does. Tests fill the table through add, run
 * the code, then look at the call counts and at the wire errors, where malformed requests are
 * noted.
 */
#include "FakeSMC.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quillmere::testing {

FakeSMC* FakeSMC::current_ = nullptr;

FakeSMC::FakeSMC() {
    // A second fake alive at the same time would take over the calls meant for the first.
    assert(current_ == nullptr);
    current_ = this;
}

FakeSMC::~FakeSMC() {
    current_ = nullptr;
}

void FakeSMC::add(SMCKey key, const std::string& type, std::vector<std::uint8_t> bytes,
                  std::optional<std::uint32_t> reportedSize) {
    // A reported size above the stored byte count makes key info promise more than a read can
    // give, so that read ends in keyNotFound.
    const std::uint32_t size = reportedSize.value_or(static_cast<std::uint32_t>(bytes.size()));
    std::uint32_t typeCode = 0;  // packed as is, so a test can give bytes no key may hold
    for (std::size_t i = 0; i < 4; ++i) {
        // The first character lands in the top byte and short types are filled with zeros: "ui8"
        // becomes 0x75693800.
        typeCode = typeCode << 8 | (i < type.size() ? static_cast<std::uint8_t>(type[i]) : 0);
    }
    keys_[key.code] = {typeCode, size, std::move(bytes)};
    // Adding a key twice replaces its value but lists it twice in the index order.
    order_.push_back(key.code);
}

namespace {
std::uint32_t word(const std::uint8_t* record, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, record + offset, 4);
    return value;
}
void setWord(std::uint8_t* record, std::size_t offset, std::uint32_t value) {
    std::memcpy(record + offset, &value, 4);
}
constexpr std::uint8_t keyNotFound = 0x84;  // the SMC's own error code
}  // namespace

struct FakeSMCCalls {
    static FakeSMC& smc() { return *FakeSMC::current_; }

    static std::uint32_t service(const char* className) {
        return smc().hasService && std::strcmp(className, "AppleSMC") == 0 ? 77 : 0;
    }
    static std::int32_t open(std::uint32_t service, std::uint32_t type, std::uint32_t* connection) {
        if (service != 77 || type != 0) {
            smc().wireErrors.push_back("opened the wrong service or client type");
        }
        // The connection is written only on success, as the caller must not rely on it otherwise.
        if (smc().openResult == 0) {
            *connection = smc().connection;
        }
        return smc().openResult;
    }
    static void release(std::uint32_t object) {
        if (object == 77) {
            ++smc().calls.servicesReleased;
        }
    }
    static std::int32_t close(std::uint32_t connection) {
        if (connection == smc().connection) {
            ++smc().calls.closed;
        }
        return 0;
    }
    static std::int32_t callStruct(std::uint32_t connection, std::uint32_t selector,
                                   const void* input, std::size_t inputSize, void* output,
                                   std::size_t* outputSize) {
        FakeSMC& fake = smc();
        // Checked before either record is touched, since all offsets below assume 80 bytes.
        if (connection != fake.connection || selector != 2 || inputSize != 80 ||
            *outputSize != 80) {
            fake.wireErrors.push_back("wrong connection, selector or record length");
            return kIOReturnBadArgument;
        }
        const auto* in = static_cast<const std::uint8_t*>(input);
        auto* out = static_cast<std::uint8_t*>(output);
        // Only a few output fields are written below, so stale bytes from the caller could pass
        // for results.
        if (std::any_of(out, out + 80, [](std::uint8_t b) { return b != 0; })) {
            fake.wireErrors.push_back("output record not zeroed");
        }
        const std::uint8_t command = in[42];
        const auto found = fake.keys_.find(word(in, 0));
        switch (command) {
            case 9:
                ++fake.calls.keyInfo;
                if (found == fake.keys_.end()) {
                    // A missing key is told in the record's result byte while the call itself
                    // returns 0, so a client has to check both.
                    out[40] = keyNotFound;
                    return 0;
                }
                setWord(out, 28, found->second.size);
                setWord(out, 32, found->second.type);
                return 0;
            case 5: {
                ++fake.calls.read;
                const std::uint32_t wanted = word(in, 28);
                // The length comes from the request and is held against the stored bytes, not the
                // reported size.
                if (found == fake.keys_.end() || wanted > found->second.bytes.size()) {
                    out[40] = keyNotFound;
                    return 0;
                }
                std::memcpy(out + 48, found->second.bytes.data(), wanted);
                return 0;
            }
            case 8: {
                ++fake.calls.keyAtIndex;
                const std::uint32_t index = word(in, 44);
                if (index >= fake.order_.size()) {
                    out[40] = keyNotFound;
                    return 0;
                }
                setWord(out, 0, fake.order_[index]);
                return 0;
            }
            default:
                fake.wireErrors.push_back("unknown command");
                return kIOReturnBadArgument;
        }
    }
};

IOKitFunctions FakeSMC::functions() {
    return {&FakeSMCCalls::service, &FakeSMCCalls::open, &FakeSMCCalls::release,
            &FakeSMCCalls::close, &FakeSMCCalls::callStruct};
}

}  // namespace quillmere::testing
