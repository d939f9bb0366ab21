#include "GuiProgram.h"
#include "WidgetPrompts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));

    WidgetPrompts prompts;
    GuiProgram program(prompts, [](int exitCode) { QCoreApplication::exit(exitCode); });
    program.form1().show();
    return QApplication::exec();
}
