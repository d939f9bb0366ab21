// SPDX-License-Identifier: GPL-3.0-or-later
// A whole dump through the windows, as the user makes it: port, size and target chosen
// on the main window, then the start button. Boxes are answered OK.
// Usage: bench_gui_dump --port DEVICE --size 1|2 --output FILE [--stop-after SECONDS]
//        [--no-launcher]

#include "AutoPrompts.h"
#include "support/MainWindowChoices.h"
#include "ui/Form2.h"
#include "ui/GuiProgram.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// Drives one complete dump through the real main window and times it. The options become a port, a
// size row and an AutoPrompts that hands back the output file, and clicking the start button then
// runs the dump while main waits for click() to return. The result is judged from the program's
// last dump and from the code passed to the quit callback.
int main(int argc, char* argv[])
{
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // value already in the environment wins, so the windows can still be put on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device."),
                                  QStringLiteral("device"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("1 or 2 (MB)."),
                                  QStringLiteral("1|2"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The image file."),
                                    QStringLiteral("file"));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Close the progress window after this."),
                                       QStringLiteral("seconds"));
    const QCommandLineOption noLauncher(QStringLiteral("no-launcher"),
                                        QStringLiteral("No progress on the task-bar entry."));
    parser.addOptions({port, size, output, stopAfter, noLauncher});
    parser.process(app);
    // Anything other than "2" selects row 0, a missing --size included.
    const int sizeRow = parser.value(size) == QLatin1String("2") ? 1 : 0;
    if (!parser.isSet(port) || !parser.isSet(output)) {
        std::fprintf(stderr, "usage: bench_gui_dump --port DEVICE --size 1|2 --output FILE\n");
        return 2;
    }

    AutoPrompts prompts(parser.value(output));
    // Stays -1 if the callback never runs, which the check at the end counts as a failure.
    int quitCode = -1;
    DesktopPresence::Settings desktop;
    desktop.keepAwake = false; // once a dump; only the task-bar updates are compared
    desktop.launcherProgress = !parser.isSet(noLauncher);
    GuiProgram program(
        prompts, [&quitCode](int code) { quitCode = code; }, {}, desktop);
    Form1& form = program.form1();
    chooseOnMainWindow(form, parser.value(port), sizeRow);

    bool stopped = false;
    if (parser.isSet(stopAfter)) {
        // There is no exec() here, so the timer can fire only while the click below processes
        // events. Fractions count: 0.5 becomes 500 ms.
        QTimer::singleShot(static_cast<int>(parser.value(stopAfter).toDouble() * 1000), [&] {
            stopped = true;
            program.programEnd().end(); // a close would ask first
        });
    }
    QElapsedTimer dump;
    dump.start();
    form.Command1->click();
    std::printf("dump_seconds %.3f\n", dump.nsecsElapsed() / 1e9);

    // A dump stopped on purpose is a valid measurement, so it leaves before the success check.
    if (stopped)
        return 0;
    if (program.lastDump().end != DumpResult::End::Succeeded || quitCode != 0) {
        std::fprintf(stderr, "bench_gui_dump: the dump failed: %s\n",
                     qPrintable(prompts.lastText()));
        return 1;
    }
    return 0;
}
