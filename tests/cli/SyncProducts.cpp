/*
 * Gives each test a program folder and the servers that say what belongs in it, so that a sync
 * finds current, changed and missing files. A catalogue entry carries the hash of the content its
 * route serves, so new content needs both served again, as the slow variant does. Tests start from
 * this state and replace single routes or files.
 */
#include "SyncProducts.h"

#include <QFileInfo>

namespace varnix::test {

void SyncProducts::SetUp()
{
    servers.program.WriteFile(QStringLiteral("Scripts/a.lua"), "a");
    servers.program.WriteFile(QStringLiteral("Scripts/b.lua"), "old b");
    servers.program.WriteFile(QStringLiteral("Market/m.dll"), "m");
    servers.Ignore(QStringLiteral("Harvest"), {QStringLiteral("d.lua")});
    ServeCatalogue();
    servers.catalogue.Serve("/h/b.lua", Route::Ok(newB));
    for (const char *name : {"a", "c", "d"})
        servers.catalogue.Serve(QByteArray("/h/") + name + ".lua", Route::Ok(name));
    // The raw string needs its own delimiter because Quorvatin(en) puts a quote right after a
    // bracket, which would end a plain one. The main program's address here has no route; the
    // supplement below names one that has.
    servers.ServeBotManifest(R"x(<Bot><PR0><PName Value="Quorvatin(en)"/>
        <FILE SaveName="{AppDir}/Quorvatin.exe" Hash="0" UrlName="not/here.exe"/>
        <FILE1 SaveName="Scripts/s.lua" Hash=")x" +
                             HashTextOf("s") + R"x(" UrlName="scripts/s.lua"/>
      </PR0></Bot>)x");
    servers.ServeSupplement(R"(<S><Quorvatin>
        <E language="en" save="Quorvatin.exe" hash=")" +
                            HashTextOf("edition en") + R"(" url="/q/en.exe"/>
      </Quorvatin></S>)");
    servers.catalogue.Serve("/q/en.exe", Route::Ok("edition en"));
    servers.bot.Serve("/update/zoz/scripts/s.lua", Route::Ok("s"));
}

void SyncProducts::ServeCatalogue(const QByteArray &updater)
{
    const auto file = [](const char *name, const QByteArray &content) {
        return QByteArray(R"(<File save="Scripts/)") + name + R"(" hash=")" + HashTextOf(content) +
               R"(" url="/h/)" + name + R"("/>)";
    };
    servers.ServeCatalogue("<Catalogue>" + updater + R"(<Products>
        <Product language="en" name="Harvest" info="h">)" +
                           file("a.lua", "a") + file("b.lua", newB) + file("c.lua", "c") +
                           file("d.lua", "d") +
                           R"(</Product>
        <Product language="en" name="Market" info="m">
          <File save="Market/m.dll" hash=")" +
                           HashTextOf("m") + R"(" url="/m.dll"/></Product>
        <Product language="pt" name="Colheita" info="p"><File save="p.lua" hash="1" url="/p"/></Product>
      </Products></Catalogue>)");
}

void SyncProducts::ServeSlowB()
{
    // Set before the catalogue is built, which hashes newB for b.lua's entry. The drip sends
    // 524288 / 16384 = 32 pieces, 60 ms apart: about 1.9 seconds.
    newB = LargeB;
    ServeCatalogue();
    servers.catalogue.Serve("/h/b.lua", Route::Drip(LargeB, 16384, 60));
}

bool SyncProducts::Exists(const char *relative) const
{
    return QFileInfo::exists(servers.program.PathOf(QString::fromUtf8(relative)));
}

} // namespace varnix::test
