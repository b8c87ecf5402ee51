#include "platform_linux/native/LoadedLibrary.h"

#include "platform/CCCommon.h"

#include <dlfcn.h>

namespace fennec {
namespace platform {

void* openLibrary(const char* soname, const char* purpose, std::string* lastFailure)
{
    // RTLD_LOCAL keeps its symbols out of the lookups of everything loaded after it.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        const std::string reason = error != nullptr ? error : "unknown error";
        if (lastFailure == nullptr || *lastFailure != reason) {
            CCLog("fennec: %s: cannot load %s: %s", purpose, soname, reason.c_str());
        }
        if (lastFailure != nullptr) {
            *lastFailure = reason;
        }
    }
    return library;
}

void* findLoadedLibrary(const char* soname)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library != nullptr) {
        // The reference taken here is not needed: the library was loaded before and stays.
        dlclose(library);
    }
    return library;
}

void* librarySymbol(void* library, const char* name, const char* purpose)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        CCLog("fennec: %s: %s is missing from its library", purpose, name);
    }
    return symbol;
}

} // namespace platform
} // namespace fennec
