// Feeds arbitrary bytes to the readers of what Sway answers on its IPC
// socket: a message header, GET_WORKSPACES' reply and RUN_COMMAND's.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/SwayMessages.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto header = sway_ipc::readHeader(bytes)) {
        CHECK(bytes.starts_with(sway_ipc::magic));
        CHECK(header->length <= sway_ipc::largestPayload);
    }
    // What is written reads back as written.
    const auto type = size > 0 && data[0] % 2 == 1 ? sway_ipc::MessageType::getWorkspaces
                                                   : sway_ipc::MessageType::runCommand;
    const std::string request = sway_ipc::request(type, bytes);
    const auto header = sway_ipc::readHeader(request);
    CHECK(header && header->type == type && header->length == size);

    for (const auto& shown : sway_ipc::shownWorkspaces(bytes)) {
        const sway_ipc::Rect& area = shown.area;
        CHECK(std::isfinite(area.x) && std::isfinite(area.y));
        CHECK(std::isfinite(area.width) && area.width > 0);
        CHECK(std::isfinite(area.height) && area.height > 0);
        (void)sway_ipc::moveCommand(7, {area.x, area.y});
    }
    (void)sway_ipc::commandOutcome(bytes);
    return 0;
}
