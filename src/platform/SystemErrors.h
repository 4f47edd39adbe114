#pragma once
#include <QString>

namespace varnix {

// Transport failures carry the numbers of the Windows internet client, so
// that error texts read the same on every platform.
namespace InternetError {
inline constexpr int Timeout = 12002;
inline constexpr int InternalError = 12004;
inline constexpr int InvalidUrl = 12005;
inline constexpr int NameNotResolved = 12007;
inline constexpr int CannotConnect = 12029;
inline constexpr int InvalidCa = 12045;
inline constexpr int CertificateErrors = 12055;
inline constexpr int ConnectionAborted = 12030;
inline constexpr int HeaderNotFound = 12150;
inline constexpr int InvalidServerResponse = 12152;
inline constexpr int InvalidHeader = 12153;
inline constexpr int RedirectFailed = 12156;
inline constexpr int SecureChannelError = 12157;
inline constexpr int ProxyUnreachable = 12165;
} // namespace InternetError

// The system's description of an error number: ours for the internet
// numbers above, the OS text for file errors, empty when unknown.
QString SystemErrorDescription(int code);

// "System Error.  Code: %d." + line break + description; the text of a
// failed library or system call.
QString SystemErrorText(int code);

// "Windows error %d: %s", the detail line of transfer error boxes.
QString WindowsErrorLine(int code);

} // namespace varnix
