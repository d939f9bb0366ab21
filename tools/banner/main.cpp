#include "BannerPicture.h"
#include "Form1.h"
#include "IconFiles.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

// brevin-banner banner FILE   paints the banner into FILE (PNG or BMP by its suffix)
// brevin-banner window FILE   saves a picture of the main window into FILE
// brevin-banner icon FOLDER   paints the icon at 48, 128 and 256 pixels and as SVG
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() == 3 && arguments[1] == QLatin1String("icon")) {
        const QString failed = saveIconFiles(arguments[2]);
        if (!failed.isEmpty())
            err << "cannot write " << failed << '\n';
        return failed.isEmpty() ? 0 : 1;
    }
    if (arguments.size() != 3 ||
        (arguments[1] != QLatin1String("banner") && arguments[1] != QLatin1String("window"))) {
        err << "usage: brevin-banner banner|window FILE, or brevin-banner icon FOLDER\n";
        return 2;
    }

    bool saved = false;
    if (arguments[1] == QLatin1String("banner")) {
        saved = paintBanner().save(arguments[2]);
    } else {
        Form1 form;
        form.show();
        QApplication::processEvents();
        saved = form.grab().save(arguments[2]);
    }
    if (!saved) {
        err << "cannot write " << arguments[2] << '\n';
        return 1;
    }
    return 0;
}
