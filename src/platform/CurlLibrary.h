#pragma once
#include <QByteArray>
#include <QString>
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
    curl_slist *(*slistAppend)(curl_slist *, const char *);
    void (*slistFreeAll)(curl_slist *);
    CURLcode (*easyPause)(CURL *, int);
    CURLM *(*multiInit)();
    CURLMcode (*multiSetopt)(CURLM *, CURLMoption, ...);
    CURLMcode (*multiAddHandle)(CURLM *, CURL *);
    CURLMcode (*multiRemoveHandle)(CURLM *, CURL *);
    CURLMcode (*multiPerform)(CURLM *, int *);
    CURLMcode (*multiPoll)(CURLM *, curl_waitfd[], unsigned int, int, int *);
    CURLMcode (*multiWakeup)(CURLM *);
    CURLMcode (*multiTimeout)(CURLM *, long *);
    CURLMsg *(*multiInfoRead)(CURLM *, int *);
    // Whether the library's own certificate bundle is a file that stands
    // there: the system's authorities are then all in it.
    bool systemBundleStands;
};

// The library, loaded and set up once; none when it cannot be loaded (the
// reason is written to standard error).
const TCurlLibrary *Curl();

// Sets what keeps a transfer safe: only `protocol` ("http" or "https"),
// also after redirects, a limited number of them, the server's certificate
// and name checked, with `caFile` trusted beside the system's authorities
// when given. Returns the name of the first setting the library refused,
// so that the transfer fails rather than runs with less; empty when it
// took them all.
QString SetSafetyOptions(const TCurlLibrary &library, CURL *handle, const char *protocol,
                         const QByteArray &caFile, long maxRedirects);

} // namespace varnix
