#pragma once
#include "BuildSettings.h"

#include <QString>

namespace varnix::links {

// The seven web addresses of the program. The website root and the three
// chat links are build settings; the others are fixed places on the website.

inline QString Website() { return QString::fromUtf8(build::Website); }

// A path of the website; the root ends in "/", the path starts with one.
inline QString WebsitePage(const QString &path)
{
    QString root = Website();
    if (root.endsWith(u'/'))
        root.chop(1);
    return root + path;
}

inline QString InstallationInstructions()
{
    return WebsitePage(QStringLiteral("/pages/installation-instruction/"));
}
inline QString PluginPage() { return WebsitePage(QStringLiteral("/pages/get-plugins/")); }
inline QString LicenceShop() { return Website() + QStringLiteral("#purchase"); }
inline QString ChatInvitation() { return QString::fromUtf8(build::DiscordUrl); }
inline QString GroupChatInvitation() { return QString::fromUtf8(build::SkypeUrl); }
inline QString MessengerContact() { return QString::fromUtf8(build::TelegramUrl); }

} // namespace varnix::links
