// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/SystemTexts.h"
#include "platform/StandardStreams.h"
#include "ui/GivenChoices.h"
#include "ui/GuiOptions.h"
#include "ui/GuiProgram.h"
#include "ui/QtTranslations.h"
#include "ui/WidgetPrompts.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

// Starts the windowed program: options that need no window are answered first, then the
// application object, its identity and translations are set up, and the command line is turned
// into a GuiProgram whose main form is shown. Remembered choices are offered before the given ones
// are applied, and the event loop then runs until the exit callback ends it.
int main(int argc, char* argv[])
{
    prepareStandardStreams();
    // Help and version are answered before QApplication exists, since constructing that needs a
    // display.
    if (const auto answered = answerHelpOrVersion(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    // QApplication has by now taken out the options Qt itself understands, so what remains can be
    // judged.
    if (const auto refused = refuseLeftOverArguments(QApplication::arguments()))
        return *refused;
    QApplication::setApplicationName(SystemText::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));
    // Ties the windows to the installed menu entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral(BREVIN_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(BREVIN_APP_ID)));

    installQtTranslations(app, QLocale());

    const GuiCommand command = readGuiCommandLine(QApplication::arguments());
    DesktopPresence::Settings desktop;
    desktop.keepAwake = command.keepAwake;
    WidgetPrompts boxes;
    GivenTargetPrompts prompts(boxes, command.target);
    GuiProgram program(
        prompts, [](int exitCode) { QCoreApplication::exit(exitCode); }, {}, desktop,
        RememberedChoices::userSettingsFile());
    QString error;
    const auto stopSignals = program.watchStopSignals(error);
    // A failure here is only warned about; the program still starts.
    if (!stopSignals)
        qWarning("brevin: a logout would stop a dump without writing its last blocks: %s",
                 qPrintable(error));
    program.form1().show();
    // What the command line gives wins over what was remembered.
    program.offerRememberedChoices();
    makeGivenChoices(program.form1(), command);
    return QApplication::exec();
}
