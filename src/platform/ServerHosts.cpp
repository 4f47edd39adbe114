/*
 * Each host is chosen on its own, so one may come from the environment while the other keeps its
 * build value.
 */
#include "ServerHosts.h"

#include "BuildSettings.h"

#include <QtGlobal>

namespace varnix {

namespace {
QString Setting(const char *variable, const char *built)
{
    // A variable holding only blanks counts as unset.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromUtf8(built) : value;
}
} // namespace

TServerHosts TServerHosts::FromBuildAndEnvironment()
{
    return {Setting("VARNIX_CATALOGUE_HOST", build::CatalogueHost),
            Setting("VARNIX_BOT_HOST", build::BotHost)};
}

} // namespace varnix
