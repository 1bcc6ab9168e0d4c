#include "Platform/SystemErrorText.h"

#include <string.h>

namespace quillmere {

std::string systemErrorText(int error) {
    // strerror would answer in the locale's language, in the middle of an
    // English sentence; the untranslated description is the one to show.
    const char* description = ::strerrordesc_np(error);
    return description ? description : std::string();
}

}  // namespace quillmere
