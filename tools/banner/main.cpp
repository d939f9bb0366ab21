#include "BannerPicture.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

// brevin-banner FILE   paints the main window's banner into FILE (PNG or BMP by its suffix)
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 2) {
        err << "usage: brevin-banner FILE\n";
        return 2;
    }
    if (!paintBanner().save(arguments[1])) {
        err << "cannot write " << arguments[1] << '\n';
        return 1;
    }
    return 0;
}
