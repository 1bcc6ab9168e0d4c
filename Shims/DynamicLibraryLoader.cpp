#include "Shims/DynamicLibraryLoader.h"

#include <dlfcn.h>

namespace quillmere {
namespace {

class SystemLoader final : public DynamicLibraryLoader {
public:
    void* open(const char* path) override {
        // Bind every function now and keep the library's symbols out of the
        // global namespace. Spelled by name: on glibc the value 6 would mean
        // RTLD_NOW | RTLD_NOLOAD, which only finds a library that something
        // else already loaded and fails without a dlerror text otherwise.
        return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    void* symbol(void* library, const char* name) override { return ::dlsym(library, name); }
    const char* lastError() override { return ::dlerror(); }
};

}  // namespace

DynamicLibraryLoader& DynamicLibraryLoader::system() {
    static SystemLoader loader;
    return loader;
}

}  // namespace quillmere
