#pragma once
#include <QString>

namespace varnix {

// Where the two servers publish their documents (request paths).
inline const QString CatalogueManifestPath = QStringLiteral("/updater.xml");
inline const QString BotSupplementPath = QStringLiteral("/quorvatinUpdater.xml");
// The bot's files are published below the folder of its manifest.
inline const QString BotUpdateFolder = QStringLiteral("/update/zoz");
inline const QString BotManifestPath = BotUpdateFolder + QStringLiteral("/updater.xml");

} // namespace varnix
