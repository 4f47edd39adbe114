// varnix-publish: the maker's tool that brings the catalogue, the bot
// manifest and the supplement up to date with their release folders, signs
// them with minisign, and checks them before an upload.
#include "PublishCommand.h"
#include "Version.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnix-publish"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNIX_VERSION));
    return varnix::RunPublishCommand(QCoreApplication::arguments());
}
