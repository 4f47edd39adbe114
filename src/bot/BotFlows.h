#pragma once
#include "manifest/CheckResult.h"
#include "settings/SettingsAccess.h"

#include <QString>

namespace varnix {

struct TFlow;
class TDownloadJobList;

// Lists the bot's files whose local copies are missing or differ, ticked
// unless excluded, and shows the bot's news; nothing when the manifest
// cannot be fetched.
TCheckResult CheckBotProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                             const QString &productName);
// Whether the local copy of the bot's main program file differs from the
// supplement's edition for the language.
bool CheckBotSupplement(const TFlow &flow, const QString &langId);

// Fetches the bot's manifest (again, unless the flow keeps it) and
// downloads every file the check's result has ticked, the main program
// file from the supplement; true when no file failed.
bool DownloadBotProduct(const TFlow &flow, TDownloadJobList &jobs, const TCheckResult &checked,
                        const QString &langId);

} // namespace varnix
