/*
 * Checks the command line that starts the update helper: HelperPath and NewBuildPath derive their
 * paths from the running program's path, HelperArguments puts the arguments in order, and
 * WindowsCommandLine joins and quotes them.
 */
#include "platform/CommandLine.h"
#include "selfupdate/HelperHandOver.h"

#include <gtest/gtest.h>

using namespace varnix;

TEST(HelperCommandLine, QuotesEveryPathAndPassesTheProcessIdBare)
{
    struct Case {
        const char *name;
        QString program;
        qint64 processId;
        QString expected;
    };
    // The program's folder decides where the helper and the new build lie, while its own file name
    // is passed on as it is, even when renamed.
    const Case cases[] = {
        {"plain folder", QStringLiteral("/opt/tools/Varnix Updater"), 4242,
         QStringLiteral("\"/opt/tools/Settings/SelfUpdate/updater.exe\" \"/opt/tools/Varnix Updater\" "
                        "\"/opt/tools/Settings/SelfUpdate/Varnix-new.exe\" 4242")},
        {"spaces in every folder", QStringLiteral("/my programs/up date/renamed.exe"), 7,
         QStringLiteral(
             "\"/my programs/up date/Settings/SelfUpdate/updater.exe\" \"/my programs/up date/renamed.exe\" "
             "\"/my programs/up date/Settings/SelfUpdate/Varnix-new.exe\" 7")},
    };
    for (const Case &c : cases) {
        const QString line = WindowsCommandLine(
            HelperPath(c.program), HelperArguments(c.program, NewBuildPath(c.program), c.processId));
        EXPECT_EQ(line, c.expected) << c.name;
    }
}

TEST(HelperCommandLine, QuotesAnArgumentThatOnlyStartsWithDigits)
{
    // Only an argument made of digits alone goes unquoted. "12 34" would otherwise fall into two
    // arguments, and the empty one would vanish.
    EXPECT_EQ(WindowsCommandLine(QStringLiteral("C:\\u.exe"), {QStringLiteral("12 34"), QStringLiteral("")}),
              QStringLiteral("\"C:\\u.exe\" \"12 34\" \"\""));
}
