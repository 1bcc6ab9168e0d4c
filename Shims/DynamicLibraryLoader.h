#pragma once

namespace quillmere {

// Opens a shared library by path and finds its functions by name, the way
// the function loader binds the hardware libraries at run time. The system
// loader wraps dlopen, dlsym and dlerror; tests hand the loaders a fake to
// reach the failure paths a real machine does not show.
class DynamicLibraryLoader {
public:
    virtual ~DynamicLibraryLoader() = default;

    // The library's handle, or nullptr when it cannot be opened. A handle is
    // never closed: the bound functions must stay valid for the process.
    virtual void* open(const char* path) = 0;
    // The address of `name` in the library, or nullptr when it is missing.
    virtual void* symbol(void* library, const char* name) = 0;
    // The text of the last failure (dlerror), or nullptr when there is none.
    virtual const char* lastError() = 0;

    // The process's own loader over libdl.
    static DynamicLibraryLoader& system();
};

}  // namespace quillmere
