#include "CurlLibrary.h"

#include <cstdio>
#include <dlfcn.h>
#include <optional>

namespace varnix {

namespace {
// The library's name since its ABI last changed, in 2006.
constexpr const char *LibraryName = "libcurl.so.4";

template <typename Function> bool Resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<TCurlLibrary> Load()
{
    void *library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "The transfer library cannot be loaded: %s\n", ::dlerror());
        return std::nullopt;
    }
    TCurlLibrary curl{};
    CURLcode (*globalInit)(long) = nullptr;
    // The library stays loaded for the life of the process.
    if (!Resolve(library, "curl_global_init", globalInit) ||
        !Resolve(library, "curl_easy_init", curl.easyInit) ||
        !Resolve(library, "curl_easy_cleanup", curl.easyCleanup) ||
        !Resolve(library, "curl_easy_reset", curl.easyReset) ||
        !Resolve(library, "curl_easy_setopt", curl.easySetopt) ||
        !Resolve(library, "curl_easy_getinfo", curl.easyGetinfo) ||
        !Resolve(library, "curl_easy_perform", curl.easyPerform) ||
        !Resolve(library, "curl_slist_append", curl.slistAppend) ||
        !Resolve(library, "curl_slist_free_all", curl.slistFreeAll)) {
        std::fprintf(stderr, "The transfer library %s lacks a call this program needs.\n", LibraryName);
        return std::nullopt;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "The transfer library could not be set up.\n");
        return std::nullopt;
    }
    return curl;
}
} // namespace

const TCurlLibrary *Curl()
{
    static const std::optional<TCurlLibrary> library = Load();
    return library ? &*library : nullptr;
}

} // namespace varnix
