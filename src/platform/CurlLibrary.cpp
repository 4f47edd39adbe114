/*
 * Loads the transfer library at run time, collects its calls in a table of function pointers and
 * puts the required settings on a transfer's handle. The first call of Curl runs Load, which opens
 * the library, resolves the calls, sets the library up and then notes whether its certificate
 * bundle exists. SetSafetyOptions uses that note later, when it chooses where a handle looks for
 * authorities.
 */
#include "CurlLibrary.h"

#include "LoadedLibrary.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace varnix {

namespace {
// The library's name since its ABI last changed, in 2006.
constexpr const char *LibraryName = "libcurl.so.4";

// Asks through a handle made only for this question, so it can run only once the easy calls are
// resolved. Each "no" or failure merely leaves the folder of authorities in use.
bool SystemBundleStands(const TCurlLibrary &curl)
{
    CURL *handle = curl.easyInit();
    if (!handle)
        return false;
    const char *bundle = nullptr;
    // A library that does not know this query returns an error, and one built without a bundle
    // path gives null; both count as no bundle.
    const bool named = curl.easyGetinfo(handle, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle;
    const bool stands = named && QFileInfo(QString::fromLocal8Bit(bundle)).isFile();
    curl.easyCleanup(handle);
    return stands;
}

std::optional<TCurlLibrary> Load()
{
    void *library = OpenLibrary(LibraryName, "The transfer library");
    if (!library)
        return std::nullopt;
    TCurlLibrary curl{};
    // Kept out of the table because it is called only once, below.
    CURLcode (*globalInit)(long) = nullptr;
    // The library stays loaded for the life of the process.
    if (!Resolve(library, "curl_global_init", globalInit) ||
        !Resolve(library, "curl_easy_init", curl.easyInit) ||
        !Resolve(library, "curl_easy_cleanup", curl.easyCleanup) ||
        !Resolve(library, "curl_easy_reset", curl.easyReset) ||
        !Resolve(library, "curl_easy_setopt", curl.easySetopt) ||
        !Resolve(library, "curl_easy_getinfo", curl.easyGetinfo) ||
        !Resolve(library, "curl_slist_append", curl.slistAppend) ||
        !Resolve(library, "curl_slist_free_all", curl.slistFreeAll) ||
        !Resolve(library, "curl_easy_pause", curl.easyPause) ||
        !Resolve(library, "curl_multi_init", curl.multiInit) ||
        !Resolve(library, "curl_multi_setopt", curl.multiSetopt) ||
        !Resolve(library, "curl_multi_add_handle", curl.multiAddHandle) ||
        !Resolve(library, "curl_multi_remove_handle", curl.multiRemoveHandle) ||
        !Resolve(library, "curl_multi_perform", curl.multiPerform) ||
        !Resolve(library, "curl_multi_poll", curl.multiPoll) ||
        !Resolve(library, "curl_multi_wakeup", curl.multiWakeup) ||
        !Resolve(library, "curl_multi_timeout", curl.multiTimeout) ||
        !Resolve(library, "curl_multi_info_read", curl.multiInfoRead)) {
        // One missing call rejects the whole library, so users of the table need not test single
        // pointers.
        std::fprintf(stderr, "The transfer library %s lacks a call this program needs.\n", LibraryName);
        return std::nullopt;
    }
    // The global set-up has to come before the first handle is made, which happens in
    // SystemBundleStands.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "The transfer library could not be set up.\n");
        return std::nullopt;
    }
    curl.systemBundleStands = SystemBundleStands(curl);
    return curl;
}
} // namespace

const TCurlLibrary *Curl()
{
    // A local static is initialised once even if several threads arrive together; the others wait
    // for it. A failed load is remembered too, so later calls return null without another try.
    static const std::optional<TCurlLibrary> library = Load();
    return library ? &*library : nullptr;
}

QString SetSafetyOptions(const TCurlLibrary &library, CURL *handle, const char *protocol,
                         const QByteArray &caFile, long maxRedirects)
{
    // The value goes through a variadic call, which converts nothing to the type the library
    // reads. Numbers must therefore arrive as long, hence 1L and 2L, and texts as const char
    // pointers.
    const auto refused = [&](CURLoption option, auto value) {
        return library.easySetopt(handle, option, value) != CURLE_OK;
    };
    // A library too old to know this option refuses it, and the caller then gets "protocols" back.
    if (refused(CURLOPT_PROTOCOLS_STR, protocol))
        return QStringLiteral("protocols");
    if (refused(CURLOPT_REDIR_PROTOCOLS_STR, protocol))
        return QStringLiteral("redirect protocols");
    if (refused(CURLOPT_MAXREDIRS, maxRedirects))
        return QStringLiteral("redirect limit");
    if (refused(CURLOPT_SSL_VERIFYPEER, 1L))
        return QStringLiteral("certificate check");
    // The value 2 demands that the certificate names the host being contacted; the check above
    // covers only who signed it.
    if (refused(CURLOPT_SSL_VERIFYHOST, 2L))
        return QStringLiteral("host name check");
    if (refused(CURLOPT_PROXY_SSL_VERIFYPEER, 1L))
        return QStringLiteral("proxy certificate check");
    if (refused(CURLOPT_PROXY_SSL_VERIFYHOST, 2L))
        return QStringLiteral("proxy host name check");
    if (!caFile.isEmpty()) {
        // This replaces the default bundle, so the folder of authorities is left set in this
        // branch. The library copies the text, so `caFile` need not outlive the call.
        if (refused(CURLOPT_CAINFO, caFile.constData()))
            return QStringLiteral("certificate authority file");
    } else if (library.systemBundleStands) {
        // The bundle alone, without the folder of the same authorities: the
        // library then reads it once for all connections, where it read
        // it for each, some 20 ms of the loop's time every time. Keeping the
        // folder only costs time, so a refusal changes nothing.
        library.easySetopt(handle, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }
    return {};
}

} // namespace varnix
