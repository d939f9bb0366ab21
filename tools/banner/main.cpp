#include "BannerPicture.h"
#include "Form1.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

// brevin-banner banner FILE   paints the banner into FILE (PNG or BMP by its suffix)
// brevin-banner window FILE   saves a picture of the main window into FILE
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3 ||
        (arguments[1] != QLatin1String("banner") && arguments[1] != QLatin1String("window"))) {
        err << "usage: brevin-banner banner|window FILE\n";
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
