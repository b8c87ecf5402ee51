// Libraries the engine loads when first needed rather than at start: each one linked in is
// mapped and relocated at every start, with everything it pulls in, and lengthens every
// symbol lookup the GL driver makes while it loads.
#pragma once

#include <string>

namespace fennec {
namespace platform {

// dlopen of a library's soname, kept for the rest of the process; null (with the reason
// logged, naming what it was for) when it cannot be loaded. A caller that tries again at
// later uses passes `lastFailure`, the reason its previous try failed for: the same reason
// again is not logged again.
void* openLibrary(const char* soname, const char* purpose, std::string* lastFailure = nullptr);

// The library's soname if something in the process already loaded it, else null.
void* findLoadedLibrary(const char* soname);

void* librarySymbol(void* library, const char* name, const char* purpose);

// Binds one entry point of a table; false (logged) when the library lacks it.
template <typename Function>
bool bindEntry(void* library, const char* name, Function& entry, const char* purpose)
{
    entry = reinterpret_cast<Function>(librarySymbol(library, name, purpose));
    return entry != nullptr;
}

// Opens the library and hands bindAll a binder, bind(name, entry), for its table of entry
// points; true when the library opened and bindAll returned true. `lastFailure` as for
// openLibrary.
template <typename BindAll>
bool openAndBind(const char* soname, const char* purpose, BindAll bindAll, std::string* lastFailure = nullptr)
{
    void* library = openLibrary(soname, purpose, lastFailure);
    if (library == nullptr) {
        return false;
    }
    auto bind = [library, purpose](const char* name, auto& entry) { return bindEntry(library, name, entry, purpose); };
    return bindAll(bind);
}

} // namespace platform
} // namespace fennec
