// SPDX-License-Identifier: GPL-3.0-or-later
#include "banner/IconFiles.h"
#include "ui/BannerPicture.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextStream>

#include <cstdio>

// brevin-banner FILE          paints the main window's banner into FILE (PNG or BMP by its suffix)
// brevin-banner icon FOLDER   paints the icon at 48, 128 and 256 pixels and as SVG
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() == 3 && arguments[1] == QLatin1String("icon")) {
        const QString failed = saveIconFiles(arguments[2]);
        if (!failed.isEmpty())
            err << "cannot write " << failed << '\n';
        return failed.isEmpty() ? 0 : 1;
    }
    if (arguments.size() != 2) {
        err << "usage: brevin-banner FILE, or brevin-banner icon FOLDER\n";
        return 2;
    }
    if (!paintBanner(QGuiApplication::palette()).save(arguments[1])) {
        err << "cannot write " << arguments[1] << '\n';
        return 1;
    }
    return 0;
}
