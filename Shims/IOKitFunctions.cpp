#include "Shims/IOKitFunctions.h"

namespace quillmere {
namespace {

// This platform has no IOKit registry: no class has a matching service, and
// nothing can be opened, closed or called.
std::uint32_t noService(const char*) {
    return 0;
}
std::int32_t cannotOpen(std::uint32_t, std::uint32_t, std::uint32_t*) {
    return kIOReturnNotFound;
}
void releaseNothing(std::uint32_t) {}
std::int32_t closeNothing(std::uint32_t) {
    return kIOReturnUnsupported;
}
std::int32_t callNothing(std::uint32_t, std::uint32_t, const void*, std::size_t, void*,
                         std::size_t*) {
    return kIOReturnUnsupported;
}

}  // namespace

const IOKitFunctions& IOKitFunctions::system() {
    static const IOKitFunctions functions{&noService, &cannotOpen, &releaseNothing, &closeNothing,
                                          &callNothing};
    return functions;
}

}  // namespace quillmere
