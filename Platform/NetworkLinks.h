#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// What rtnetlink says of a network interface of this process's namespace
// that sysfs does not.
struct NetworkLinks {
    // Whether the interface's link (a veth's peer, the lower device of a
    // macvlan or ipvlan) lives in another network namespace: the kernel
    // names that namespace (IFLA_LINK_NETNSID) exactly then. sysfs cannot
    // tell, since iflink holds the link's index in the link's own namespace,
    // which may equal any index here, the interface's own included (two
    // fresh namespaces both number their first interface 2).
    // Nothing when the kernel cannot be asked or has no such interface.
    static std::optional<bool> linkInAnotherNamespace(std::uint32_t index);
};

}  // namespace quillmere
