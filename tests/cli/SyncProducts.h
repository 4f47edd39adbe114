#pragma once
#include "SyncRunner.h"

#include <gtest/gtest.h>

namespace varnix::test {

// Harvest: a.lua current, b.lua changed, c.lua missing, d.lua missing and
// on the ignore list. Market: current. The bot "Quorvatin(en)": its main
// program from the supplement and s.lua, both missing. A Portuguese
// product that is never offered.
class SyncProducts : public ::testing::Test {
protected:
    void SetUp() override;
    // The catalogue with an `Updater` element added.
    void ServeCatalogue(const QByteArray &updater = {});
    // b.lua's new content becomes `LargeB`, which drips for about two
    // seconds.
    void ServeSlowB();
    QByteArray Read(const char *relative) const
    {
        return servers.program.ReadFile(QString::fromUtf8(relative));
    }
    bool Exists(const char *relative) const;

    // Larger than a worker's 64 KiB write, so that it shows on disk before
    // it is whole.
    static inline const QByteArray LargeB = QByteArray(512 * 1024, 'n');
    ProductServers servers;
    SyncRunner sync{servers};
    QByteArray newB = "new b";
};

} // namespace varnix::test
