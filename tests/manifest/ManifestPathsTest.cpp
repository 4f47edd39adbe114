#include "manifest/ManifestPaths.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace varnix;

TEST(ManifestLocalPath, JoinsTheProgramFolderWithEitherSeparator)
{
    struct Case {
        const char *manifestPath;
        const char *relative;
    };
    const Case cases[] = {
        {"scripts/a.dll", "scripts/a.dll"},
        {"/scripts/a.dll", "scripts/a.dll"}, // a leading separator names the same file
        {"scripts\\a.dll", "scripts/a.dll"},
        {"\\scripts\\sub/a.dll", "scripts/sub/a.dll"},
        {"scripts//a.dll", "scripts/a.dll"},
        {"./scripts/./a.dll", "scripts/a.dll"},
        {"a..b/..c/d..", "a..b/..c/d.."},     // dots inside names are no parent step
        {"{AppDir}/x.dll", "{AppDir}/x.dll"}, // the placeholder means nothing here
        {"Console.dll", "Console.dll"},
        {"Вложения/файл.txt", "Вложения/файл.txt"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> local = ManifestLocalPath(QString::fromUtf8(c.manifestPath));
        ASSERT_TRUE(local.has_value()) << c.manifestPath;
        EXPECT_EQ(*local, QDir::current().filePath(QString::fromUtf8(c.relative))) << c.manifestPath;
    }
}

TEST(ManifestLocalPath, RefusesPathsThatLeaveTheFolderOrNameNoFile)
{
    const char *const hostile[] = {
        "../a.dll",
        "scripts\\..\\..\\a.dll",
        "scripts/../a.dll", // even when it would stay inside
        "..",
        "a/..",
        ".. /a.dll", // Windows drops trailing blanks and dots from names
        "... /a.dll",
        "a/.../b",
        " /a.dll",
        "C:\\Windows\\a.dll",
        "C:a.dll",
        "c:/a.dll",
        "a.dll:stream",
        "\\\\server\\share\\a.dll",
        "//server/share/a.dll",
        "\\\\?\\C:\\a.dll",
        "\\/a.dll",
        "NUL",
        "scripts/con.txt",
        "Lpt1",
        "COM9.dll",
        "aux .log",
        "CONOUT$",
        "a\tb.dll",
        "a\nb.dll",
        "",
        "/",
        "scripts/",
        "scripts\\",
        "scripts/.",
    };
    for (const char *path : hostile)
        EXPECT_FALSE(ManifestLocalPath(QString::fromLatin1(path)).has_value()) << path;
}

TEST(ListName, IsTheFileNameWithoutFolders)
{
    EXPECT_EQ(ListName(*ManifestLocalPath(QStringLiteral("/scripts\\sub/a.dll"))), QLatin1String("a.dll"));
    EXPECT_EQ(ListName(*ManifestLocalPath(QStringLiteral("a.dll"))), QLatin1String("a.dll"));
}

// Names the updater keeps for itself, however a file system may spell them.
TEST(ManifestLocalPath, RefusesTheUpdatersOwnNames)
{
    const char16_t *const owned[] = {
        u"Settings/manifestTimestamps.txt",
        u"/Settings/updaterConfig.xml",
        u"settings\\language.ini",
        u"SETTINGS/SelfUpdate/updater.exe",
        u"Settings",
        u"Settings./folder.lock", // Windows drops trailing dots and blanks
        u"Settings /folder.lock",
        u"\u017Fettings/folder.lock", // long s, upper-cased "S"
        u"SETTIN~1/folder.lock",      // the short alias Windows may give it
        u"VARNIX~1.EXE",
        u"a.dll.download-part",
        u"scripts/a.dll.download-part.id",
        u"scripts/A.DLL.Download-Part",
        u"a.dll.download-part.",
    };
    for (const char16_t *path : owned)
        EXPECT_FALSE(ManifestLocalPath(QString::fromUtf16(path)).has_value())
            << QString::fromUtf16(path).toStdString();
    // The updater's programs are published beside the products, but a
    // product's file never replaces them.
    for (const char *program : {"varnix-updater", "Varnix-Sync.exe", "/varnix-update-helper",
                                "varnix updater.exe", "Varnix Updater.exe. "}) {
        EXPECT_TRUE(ManifestLocalPath(QString::fromLatin1(program)).has_value()) << program;
        EXPECT_FALSE(ProductFileLocalPath(QString::fromLatin1(program)).has_value()) << program;
    }

    // Near them, but a product's own.
    const char *const products[] = {
        "Scripts/Settings/a.lua", "Settings2/a.lua", "a.dll.download-partial", "tools/varnix-updater",
        "varnix-updater.txt",     "a~b/c.dll",       "backup~1234567/a.lua",
    };
    for (const char *path : products)
        EXPECT_TRUE(ProductFileLocalPath(QString::fromLatin1(path)).has_value()) << path;
}
