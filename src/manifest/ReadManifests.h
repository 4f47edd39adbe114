#pragma once
#include "CatalogueManifest.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace varnix {

// The manifests one command of the terminal program has read, as trusted
// text by server and path, and the catalogue read from its text: it
// fetches and reads each once, and its check, download and check after use
// the same. The window keeps none and fetches again for every operation.
class TReadManifests {
public:
    std::optional<QString> Find(const QString &host, const QString &path) const
    {
        const auto found = FTexts.constFind(Key(host, path));
        return found == FTexts.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void Keep(const QString &host, const QString &path, const QString &text)
    {
        FTexts.insert(Key(host, path), text);
    }
    // The catalogue that `text` holds, read only when it is another text
    // than the one read last.
    std::shared_ptr<const TCatalogueManifest> Catalogue(const QString &text)
    {
        // A kept text shares its characters with every copy handed out.
        if (!FCatalogue || (text.constData() != FCatalogueText.constData() && text != FCatalogueText)) {
            FCatalogue = std::make_shared<const TCatalogueManifest>(ReadCatalogueManifest(text));
            FCatalogueText = text;
        }
        return FCatalogue;
    }

private:
    static QString Key(const QString &host, const QString &path) { return host + u'\n' + path; }

    QHash<QString, QString> FTexts;
    QString FCatalogueText;
    std::shared_ptr<const TCatalogueManifest> FCatalogue;
};

} // namespace varnix
