// Feeds arbitrary bytes to the reader of stored event payloads, which reads
// text from the history database as untrusted, and checks that whatever it
// accepts keeps the payload's rules and is written back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Store/EventPayload.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto payload = EventPayload::fromJSON(text);
    if (!payload) {
        return 0;
    }
    CHECK(size <= EventPayload::maximumTextLength);
    CHECK(text.find('\0') == std::string_view::npos);
    CHECK(EventPayload::isValidName(payload->tag()));
    CHECK(payload->values().size() <= EventPayload::maximumValueCount);
    for (const auto& [key, value] : payload->values()) {
        CHECK(EventPayload::isValidName(key));
        CHECK(std::isfinite(value));
    }
    CHECK(EventPayload::make(payload->tag(), payload->values()) == payload);
    const std::string written = payload->json();
    CHECK(written.size() <= EventPayload::maximumTextLength);
    CHECK(EventPayload::fromJSON(written) == payload);
    return 0;
}
