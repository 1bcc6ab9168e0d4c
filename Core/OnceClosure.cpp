/*
 * Moves a closure between handles and, unless NDEBUG is defined, warns when one is dropped unrun.
 */
#include "Core/OnceClosure.h"

#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {

OnceClosure& OnceClosure::operator=(OnceClosure&& other) noexcept {
    if (this != &other) {
        // Must come first, while the old closure and its name are still here.
        warnIfUnused();
        closure_ = std::exchange(other.closure_, nullptr);
        handleName_ = other.handleName_;
    }
    return *this;
}

void OnceClosure::warnIfUnused() const {
#ifndef NDEBUG
    if (closure_) {
        static const Logger logger(LogSubsystem::core, "feeds");
        logger.warning("{} dropped without being released; it stays registered", handleName_);
    }
#endif
}

}  // namespace quillmere
