/*
 * Turns error numbers into text for the user. Two ranges share one int: the internet numbers, from
 * 12000 up, are looked up in a fixed English table first, and smaller positive ones go to the OS
 * as errno values. The two formatting functions wrap that description in their own wording.
 */
#include "SystemErrors.h"

#include <cstring>

namespace varnix {

namespace {
const char *InternetDescription(int code)
{
    switch (code) {
    case InternetError::Timeout: return "The operation timed out";
    case InternetError::InternalError: return "An internal error occurred";
    case InternetError::InvalidUrl: return "The URL is invalid";
    case InternetError::NameNotResolved: return "The server name or address could not be resolved";
    case InternetError::CannotConnect: return "A connection with the server could not be established";
    case InternetError::ConnectionAborted: return "The connection with the server was terminated abnormally";
    case InternetError::InvalidCa: return "The certificate authority file is invalid or cannot be read";
    case InternetError::CertificateErrors:
        return "The server's certificate is not trusted or was not issued for this server";
    case InternetError::SecureChannelError:
        return "A secure connection with the server could not be established";
    case InternetError::HeaderNotFound: return "The requested header could not be located";
    case InternetError::InvalidServerResponse: return "The server response could not be parsed";
    case InternetError::InvalidHeader: return "The server response header is invalid";
    case InternetError::RedirectFailed:
        return "The redirection failed because either the scheme changed or all attempts made to redirect "
               "failed";
    case InternetError::ProxyUnreachable: return "The designated proxy server cannot be reached";
    // Null sends the caller on to the OS texts.
    default: return nullptr;
    }
}
} // namespace

QString SystemErrorDescription(int code)
{
    if (const char *text = InternetDescription(code))
        return QString::fromLatin1(text);
    // Code 2 gets the OS text for a missing file, while 12001, absent from the table, gets an
    // empty string, as do 0 and negative codes.
    if (code > 0 && code < 12000)
        return QString::fromLocal8Bit(std::strerror(code));
    return {};
}

QString SystemErrorText(int code)
{
    // With 0 there is no error number to show or describe.
    if (code == 0)
        return QStringLiteral("A call to an OS function failed");
    return QStringLiteral("System Error.  Code: %1.\n%2").arg(code).arg(SystemErrorDescription(code));
}

QString WindowsErrorLine(int code)
{
    // An unknown code still shows its number, with nothing after the colon.
    return QStringLiteral("Windows error %1: %2").arg(code).arg(SystemErrorDescription(code));
}

} // namespace varnix
