// Preloaded into the scripts by the install tests: holds a process at its
// chdir into one folder, running a command just before the call and another
// just after it, as another process of a user who can change the folders on
// the way could do at that moment. QUILLMERE_HOLD_CHDIR names the folder, as
// the process passes it; QUILLMERE_BEFORE_CHDIR and QUILLMERE_AFTER_CHDIR
// are the commands.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int chdir(const char* path) {
    using Chdir = int (*)(const char*);
    static const auto next = reinterpret_cast<Chdir>(::dlsym(RTLD_NEXT, "chdir"));
    const char* held = std::getenv("QUILLMERE_HOLD_CHDIR");
    if (held == nullptr || std::strcmp(path, held) != 0) {
        return next(path);
    }
    if (const char* before = std::getenv("QUILLMERE_BEFORE_CHDIR")) {
        (void)std::system(before);
    }
    const int result = next(path);
    const int error = errno;
    if (const char* after = std::getenv("QUILLMERE_AFTER_CHDIR")) {
        (void)std::system(after);
    }
    errno = error;
    return result;
}
