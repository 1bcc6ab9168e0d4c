#include "Shims/Shims.h"

namespace quillmere {

int shimVersion() {
    return 2;
}

}  // namespace quillmere
