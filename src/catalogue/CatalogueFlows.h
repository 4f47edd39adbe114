#pragma once
#include "manifest/CheckResult.h"
#include "settings/SettingsAccess.h"

#include <QString>

namespace varnix {

struct TFlow;
class TDownloadJobList;

// Fills the product list: the bot's entry, then the catalogue's products
// of the language. Its own errors end in a message box.
void LoadProductList(const TFlow &flow, const QString &langId);

// Whether the catalogue publishes a product of that language and name;
// false also when it cannot be fetched, which the view is shown.
bool CatalogueListsProduct(const TFlow &flow, const QString &langId, const QString &productName);

// Lists the files of a catalogue product whose local copies are missing
// or differ, ticked unless excluded; nothing when the manifest cannot be
// fetched.
TCheckResult CheckCatalogueProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                                   const QString &productName);

// Fetches the manifest (again, unless the flow keeps it) and downloads
// every file the check's result has ticked; true when no file failed.
bool DownloadCatalogueProduct(const TFlow &flow, TDownloadJobList &jobs, const TCheckResult &checked,
                              const QString &langId, const QString &productName);

} // namespace varnix
