#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of widget-free code run with a QCoreApplication, as the
// command-line program does: nothing of them needs a window.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
