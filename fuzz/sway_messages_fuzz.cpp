// Feeds arbitrary bytes to the readers of what Sway answers on its IPC
// socket: the bytes as they come off the socket, in pieces, through the
// reader that cuts them into replies, and each reply, and the bytes
// themselves, as GET_WORKSPACES' reply and RUN_COMMAND's.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SwayMessages.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

// The replies in `stream` as Sway frames them: a header, then the payload
// of the length it announces. A header that is not Sway's ends the stream
// for good; an unfinished reply waits for more.
struct Framed {
    std::vector<sway_ipc::Reply> replies;
    bool broken = false;
};

Framed framed(std::string_view stream) {
    Framed result;
    while (stream.size() >= sway_ipc::headerSize) {
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        std::memcpy(&length, stream.data() + sway_ipc::magic.size(), sizeof length);
        std::memcpy(&type, stream.data() + sway_ipc::magic.size() + sizeof length, sizeof type);
        if (!stream.starts_with(sway_ipc::magic) || length > sway_ipc::largestPayload) {
            result.broken = true;
            break;
        }
        if (stream.size() - sway_ipc::headerSize < length) {
            break;
        }
        result.replies.push_back({static_cast<sway_ipc::MessageType>(type),
                                  std::string(stream.substr(sway_ipc::headerSize, length))});
        stream.remove_prefix(sway_ipc::headerSize + length);
    }
    return result;
}

void readPayload(const sway_ipc::Reply& reply) {
    for (const auto& shown : sway_ipc::shownWorkspaces(reply.payload)) {
        const ScreenRect& area = shown.area;
        CHECK(std::abs(area.x) <= sway_ipc::largestCoordinate &&
              std::abs(area.y) <= sway_ipc::largestCoordinate);
        CHECK(area.width > 0 && area.width <= sway_ipc::largestCoordinate);
        CHECK(area.height > 0 && area.height <= sway_ipc::largestCoordinate);
        (void)sway_ipc::moveCommand(7, {static_cast<double>(area.x), static_cast<double>(area.y)});
    }
    (void)sway_ipc::commandOutcome(reply.payload);
}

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

    readPayload({type, std::string(bytes)});

    // The bytes as a stream of replies, arriving in pieces of 1 to 29 bytes
    // (each piece's length told by its first byte): the reader hands out
    // each whole reply once all of it is there, the same however the bytes
    // were cut, and stops for good at a header that is not Sway's.
    const Framed expected = framed(bytes);
    sway_ipc::ReplyReader reader;
    std::size_t read = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t piece = std::min<std::size_t>(data[at] % 29 + 1, size - at);
        CHECK(reader.append(bytes.substr(at, piece)) == !reader.broken());
        at += piece;
        while (const auto reply = reader.next()) {
            CHECK(read < expected.replies.size());
            CHECK(reply->type == expected.replies[read].type);
            CHECK(reply->payload == expected.replies[read].payload);
            readPayload(*reply);
            ++read;
        }
    }
    CHECK(read == expected.replies.size());
    CHECK(reader.broken() == expected.broken);
    return 0;
}
