#pragma once
#include <curl/curl.h>

namespace varnix {

// The transfer library's calls this program makes. The library is loaded
// on first use rather than with the program: it and the thirty-odd
// libraries it needs cost more to load than the window takes to make, and
// the first use runs on a thread beside the window's making.
struct TCurlLibrary {
    CURL *(*easyInit)();
    void (*easyCleanup)(CURL *);
    void (*easyReset)(CURL *);
    CURLcode (*easySetopt)(CURL *, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...);
    CURLcode (*easyPerform)(CURL *);
    curl_slist *(*slistAppend)(curl_slist *, const char *);
    void (*slistFreeAll)(curl_slist *);
};

// The library, loaded and set up once; none when it cannot be loaded (the
// reason is written to standard error).
const TCurlLibrary *Curl();

} // namespace varnix
