/*
 * Wraps dlopen and dlsym; only a failed open is reported here.
 */
#include "LoadedLibrary.h"

#include <cstdio>
#include <dlfcn.h>

namespace varnix {

void *OpenLibrary(const char *name, const char *purpose)
{
    // RTLD_NOW binds functions at once, so an unresolved one fails here.
    void *library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        std::fprintf(stderr, "%s cannot be loaded: %s\n", purpose, ::dlerror());
    return library;
}

bool ResolveAddress(void *library, const char *name, void *&address)
{
    address = ::dlsym(library, name);
    return address != nullptr;
}

} // namespace varnix
