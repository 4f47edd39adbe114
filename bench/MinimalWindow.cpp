// bench_minimal_window: the least a Qt Widgets program does to show a
// window with a line of text, ended at its first paint; the anchor of the
// start-up benchmark. A window without text would never load a font, which
// no real window avoids.
#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    varnix::bench::EndAtFirstPaint("QLabel");
    QLabel window(QStringLiteral("Varnix Updater"));
    window.resize(461, 368);
    window.show();
    return application.exec();
}
