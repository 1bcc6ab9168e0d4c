/*
 * Asks the kernel over a routing netlink socket about one interface and looks for the attribute
 * that names another namespace. Each call opens its own socket, sends a single request and reads
 * one datagram, then walks first the messages in it and then the attributes of the matching one.
 * Failures along the way give nullopt, which keeps "unknown" apart from a plain false.
 */
#include "Platform/NetworkLinks.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

// The attributes a link's description may carry; the statistics are left out
// of the answer, which keeps it to a few hundred bytes.
struct Request {
    // Sent as raw bytes, so the members must stay in this order: message header, link body, then
    // one attribute made of its header and value.
    nlmsghdr header;
    ifinfomsg link;
    rtattr maskHeader;
    std::uint32_t mask;
};

}  // namespace

std::optional<bool> NetworkLinks::linkInAnotherNamespace(std::uint32_t index) {
    // ifi_index is a signed int, and real interface indexes start at 1.
    if (index == 0 || index > static_cast<std::uint32_t>(INT32_MAX)) {
        return std::nullopt;
    }
    FileDescriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.isOpen()) {
        return std::nullopt;
    }
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.link.ifi_family = AF_UNSPEC;
    request.link.ifi_index = static_cast<int>(index);
    request.maskHeader.rta_len = RTA_LENGTH(sizeof request.mask);
    request.maskHeader.rta_type = IFLA_EXT_MASK;
    request.mask = RTEXT_FILTER_SKIP_STATS;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        return std::nullopt;
    }
    alignas(nlmsghdr) std::array<char, 16384> buffer;
    ssize_t length = 0;
    do {
        // With MSG_TRUNC, recv returns the datagram's real length even when it exceeds the buffer,
        // so the check below can tell a cut answer.
        length = ::recv(fd.get(), buffer.data(), buffer.size(), MSG_TRUNC);
    } while (length < 0 && errno == EINTR);
    if (length <= 0 || static_cast<std::size_t>(length) > buffer.size()) {
        return std::nullopt;  // nothing, or cut short
    }
    auto remaining = static_cast<unsigned int>(length);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, remaining);
         message = NLMSG_NEXT(message, remaining)) {
        if (message->nlmsg_seq != request.header.nlmsg_seq) {
            continue;
        }
        if (message->nlmsg_type != RTM_NEWLINK ||
            message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
            return std::nullopt;  // an error (no such device), or not what was asked
        }
        const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
        if (link->ifi_index != static_cast<int>(index)) {
            return std::nullopt;
        }
        auto attributesLength = static_cast<unsigned int>(IFLA_PAYLOAD(message));
        for (const auto* attribute = IFLA_RTA(link); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == IFLA_LINK_NETNSID) {
                return true;
            }
        }
        // The walk reached the end without the attribute, so no other namespace is involved.
        return false;
    }
    return std::nullopt;
}

}  // namespace quillmere
