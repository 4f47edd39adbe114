#pragma once
#include <QString>

namespace varnix {

// The two servers, "host" or "host:port", or "https://host[:port]" for TLS.
// Build settings, overridden by the environment variables
// VARNIX_CATALOGUE_HOST and VARNIX_BOT_HOST.
struct TServerHosts {
    QString catalogue;
    QString bot;

    static TServerHosts FromBuildAndEnvironment();
};

} // namespace varnix
