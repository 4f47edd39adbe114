#pragma once
#include "support/LoopbackHttpServer.h"
#include "support/TestServices.h"
#include "window/frmMain.h"

#include <memory>

namespace varnix::test {

// The catalogue host and the bot update host on loopback, a program
// folder, and the main window on them. A host that is "down" is a port
// nothing listens on.
class ProductServers {
public:
    ProductServers() = default;
    // The program folder inside `programParent` (see TestProgram).
    explicit ProductServers(const QString &programParent) : program(programParent) {}

    void ServeCatalogue(const QByteArray &manifest);
    void ServeSupplement(const QByteArray &supplement);
    void ServeBotManifest(const QByteArray &manifest);

    // Puts file names on the ignore list of a product in "en"; call it
    // before Open(), which reads the list.
    void Ignore(const QString &productName, const QStringList &fileNames);

    // Opens the window; its creation already fetches the product list.
    std::unique_ptr<TmainForm> Open(bool catalogueUp = true, bool botUp = true);

    LoopbackHttpServer catalogue;
    LoopbackHttpServer bot;
    TestProgram program;
};

// The user opens the product selector, picks entry `index` and the list
// closes, which checks that product.
void Choose(TmainForm &form, int index);
int IndexOf(const TmainForm &form, const QString &product);

// The texts of the file list's rows, in order.
QStringList RowTexts(const TmainForm &form);

// Whether the selector, Check, the file list, the language button and the
// tray's check are enabled: what a running operation turns off.
bool CommandsEnabled(const TmainForm &form);

// The hash text of content, as the manifests write it.
QByteArray HashTextOf(const QByteArray &content);

// A localized interface text as the window shows it.
QString Text(const char *english);

} // namespace varnix::test
