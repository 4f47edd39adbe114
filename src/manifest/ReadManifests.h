#pragma once
#include <QHash>
#include <QString>

#include <optional>

namespace varnix {

// The manifests one command of the terminal program has read, as trusted
// text by server and path: it fetches each once, and its check, download
// and check after read the same. The window keeps none and fetches again
// for every operation.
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

private:
    static QString Key(const QString &host, const QString &path) { return host + u'\n' + path; }

    QHash<QString, QString> FTexts;
};

} // namespace varnix
