/*
 * Opens the main window against two loopback servers and reads its state back through its
 * controls. The documents to serve and the ignore list are set first; Open then builds the window,
 * giving it for each host either the running server or a closed port. The free functions work on
 * that window, apart from the hash and text helpers, which produce values to compare with it.
 */
#include "ProductServers.h"

#include "language/UiLanguages.h"
#include "manifest/ServerDocuments.h"
#include "manifest/Utils.h"
#include "settings/LocalSettingsUnit.h"
#include "support/WindowControls.h"

#include "support/ClosedPort.h"
#include <QCoreApplication>

namespace varnix::test {

namespace {
// Nothing listens on that port, so every fetch fails at once.
const QString NoServer = ClosedHost();
} // namespace

void ProductServers::ServeCatalogue(const QByteArray &manifest)
{
    catalogue.Serve(CatalogueManifestPath.toUtf8(), Route::Ok(manifest));
}

void ProductServers::ServeSupplement(const QByteArray &supplement)
{
    catalogue.Serve(BotSupplementPath.toUtf8(), Route::Ok(supplement));
}

void ProductServers::ServeBotManifest(const QByteArray &manifest)
{
    bot.Serve(BotManifestPath.toUtf8(), Route::Ok(manifest));
}

void ProductServers::Ignore(const QString &productName, const QStringList &fileNames)
{
    TLocalSettings settings(program.PathOf(QStringLiteral("Settings/updaterConfig.xml")));
    for (const QString &name : fileNames)
        settings.AddFileIgnore(QStringLiteral("en"), productName, name);
}

std::unique_ptr<TmainForm> ProductServers::Open(bool catalogueUp, bool botUp)
{
    return std::make_unique<TmainForm>(
        program.Services(catalogueUp ? catalogue.Host() : NoServer, botUp ? bot.Host() : NoServer));
}

void Choose(TmainForm &form, int index)
{
    Controls(form).cbSelectProduct->showPopup();
    Controls(form).cbSelectProduct->setCurrentIndex(index);
    Controls(form).cbSelectProduct->hidePopup();
    // Handles the events that the selection left queued before the caller looks at the window.
    QCoreApplication::processEvents();
}

int IndexOf(const TmainForm &form, const QString &product)
{
    // The whole name must match, including case; -1 when the product is not listed.
    return Controls(form).cbSelectProduct->findText(product);
}

QStringList RowTexts(const TmainForm &form)
{
    QStringList texts;
    for (int i = 0; i < Controls(form).memFiles->count(); ++i)
        texts << Controls(form).memFiles->item(i)->text();
    return texts;
}

bool CommandsEnabled(const TmainForm &form)
{
    return Controls(form).cbSelectProduct->isEnabled() && Controls(form).btnCheck->isEnabled() &&
           Controls(form).memFiles->isEnabled() && Controls(form).btnLanguage->isEnabled() &&
           form.Tray().miCheckForUpdates->isEnabled();
}

QByteArray HashTextOf(const QByteArray &content)
{
    // The CRC starts with all bits set and is carried from piece to piece. Pieces stay at 32768
    // bytes or fewer because count has 16 bits: 70000 bytes go in as 32768, 32768 and 4464.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype done = 0; done < content.size(); done += 32768) {
        const auto count = static_cast<std::uint16_t>(qMin<qsizetype>(32768, content.size() - done));
        crc = Crc32Update(crc, content.constData() + done, count);
    }
    // The inverted CRC is written as a signed decimal, so values from 0x80000000 up come out
    // negative: 0xFFFFFFFE gives "-2". Empty content gives "0".
    return QByteArray::number(static_cast<std::int32_t>(~crc));
}

QString Text(const char *english) { return Localize(QString::fromUtf8(english)); }

} // namespace varnix::test
