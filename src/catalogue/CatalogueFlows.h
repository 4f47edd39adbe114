#pragma once
#include <QString>
#include <functional>

namespace varnix {

struct TFlow;
class TDownloadJobList;
class TLocalSettings;

// The ignore-list store, reached only when a flow needs it, so that a flow
// that fails earlier does not ask for a store that could not be opened.
using TSettingsAccess = std::function<TLocalSettings &()>;

// Fills the product list: the bot's entry, then the catalogue's products
// of the language. Its own errors end in a message box.
void LoadProductList(const TFlow &flow, const QString &langId);

// Lists the files of a catalogue product whose local copies are missing
// or differ, ticked unless excluded; true when a ticked file is listed.
bool CheckCatalogueProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                           const QString &productName);

// Fetches the manifest again and downloads every file whose row is
// ticked; true when no file failed.
bool DownloadCatalogueProduct(const TFlow &flow, TDownloadJobList &jobs, const QString &langId,
                              const QString &productName);

} // namespace varnix
