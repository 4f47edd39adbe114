/*
 * Makes the Qt application and leaves the rest to RunUpdater.
 */
#include "app/ProgramEntry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return varnix::RunUpdater(application);
}
