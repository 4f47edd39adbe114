#include "manifest/CheckResult.h"

#include <gtest/gtest.h>

using namespace varnix;

TEST(CheckResult, TheFirstRowOfANameDecidesAndTicksArriveByRow)
{
    TCheckResult result;
    EXPECT_FALSE(result.UpdateAvailable());
    result.Add(QStringLiteral("a.dat"), true);
    result.Add(QStringLiteral("B.dat"), false);
    result.Add(QStringLiteral("A.DAT"), false); // a second row of the same file
    EXPECT_TRUE(result.UpdateAvailable());
    EXPECT_TRUE(result.IsTicked(QStringLiteral("A.dat")));
    EXPECT_FALSE(result.IsTicked(QStringLiteral("b.DAT")));
    EXPECT_FALSE(result.IsTicked(QStringLiteral("c.dat"))) << "not listed";

    // The person clears the second row of a.dat: the first still decides.
    result.SetTicked(2, false);
    EXPECT_TRUE(result.IsTicked(QStringLiteral("a.dat")));
    result.SetTicked(0, false);
    result.SetTicked(1, true);
    result.SetTicked(7, true); // no such row
    EXPECT_FALSE(result.IsTicked(QStringLiteral("a.dat")));
    EXPECT_EQ(result.TickedNames(), QStringList{QStringLiteral("B.dat")});

    result.TickAll();
    EXPECT_EQ(result.TickedNames(),
              (QStringList{QStringLiteral("a.dat"), QStringLiteral("B.dat"), QStringLiteral("A.DAT")}));
}
