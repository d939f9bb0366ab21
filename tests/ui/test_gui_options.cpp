// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GuiOptions.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

// Tests the command line at two levels. The first tests hand argument lists to readGuiCommandLine
// inside this process and compare the GuiCommand it returns, while the last one starts the built
// program through runBrevin and judges its exit code and both output streams. Rows come from the
// methods ending in _data; Qt Test feeds them one at a time to the method of the same name without
// that ending, so column names and types must match the QFETCH lines there.
constexpr int kProcessTimeoutMs = 60000;

struct GuiRun
{
    // Stays -1 for a run that crashed or was killed, which cannot be mistaken for the 0 and 2 that
    // the rows expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the real brevin; without a platform it has no display at all.
GuiRun runBrevin(const QStringList& arguments, const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment loses these, so the display of whoever runs the
    // tests cannot reach it. With an empty platform, QT_QPA_PLATFORM stays unset rather than set
    // to nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess brevin;
    brevin.setProcessEnvironment(environment);
    // Reading standard input gives end of file at once, so the child cannot sit waiting for input.
    brevin.setStandardInputFile(QProcess::nullDevice());
    brevin.start(QStringLiteral(BREVIN_GUI), arguments);
    if (!brevin.waitForFinished(kProcessTimeoutMs))
        brevin.kill();
    // After a kill this second wait lets QProcess collect the exit status and the remaining
    // output; for a child that has already ended it returns at once.
    brevin.waitForFinished();
    // An exit code means something only after a normal exit, and a killed child counts as crashed.
    const bool exited = brevin.exitStatus() == QProcess::NormalExit;
    return {exited ? brevin.exitCode() : -1, brevin.readAllStandardOutput(),
            brevin.readAllStandardError()};
}

} // namespace

class TestGuiOptions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<GuiCommand::Action>("action");
        QTest::addColumn<QString>("text");

        using Action = GuiCommand::Action;
        const QString version = QStringLiteral("brevin " BREVIN_VERSION "\n");
        QTest::newRow("nothing") << QStringList{} << Action::Run << QString();
        QTest::newRow("--version") << QStringList{"--version"} << Action::Version << version;
        QTest::newRow("-v") << QStringList{"-v"} << Action::Version << version;
        QTest::newRow("--help") << QStringList{"--help"} << Action::Help << "-v, --version";
        QTest::newRow("-h") << QStringList{"-h"} << Action::Help << "Qt's own options";
        // Before QApplication has taken its options out, they must not hide the question.
        QTest::newRow("Qt option first")
            << QStringList{"-platform", "offscreen", "--version"} << Action::Version << version;
        QTest::newRow("unknown option")
            << QStringList{"--colour"} << Action::Usage << "Unknown option 'colour'.";
        QTest::newRow("--help-all")
            << QStringList{"--help-all"} << Action::Usage << "Unknown option 'help-all'.";
        QTest::newRow("a file name")
            << QStringList{"ti92.rom"} << Action::Usage << "Unexpected argument 'ti92.rom'.";
        QTest::newRow("--size 3") << QStringList{"--size", "3"} << Action::Usage
                                  << "--size takes 1 or 2.";
        // The empty string is a value that was given but is refused, unlike leaving --port out,
        // which is allowed.
        QTest::newRow("--port without a path")
            << QStringList{"--port", ""} << Action::Usage << "--port needs a device path.";
        QTest::newRow("--help names the choices")
            << QStringList{"--help"} << Action::Help << "--no-keep-awake";
    }

    // The choices given on the command line: paths made absolute, keeping awake the default.
    void readsTheGivenChoices()
    {
        // The first element is the program's name, as in argv, and is not read as an argument.
        const GuiCommand none = readGuiCommandLine({"brevin"});
        QVERIFY(none.port.isEmpty() && none.target.isEmpty());
        QCOMPARE(none.sizeRow, -1);
        QVERIFY(none.keepAwake);
        const GuiCommand given =
            readGuiCommandLine({"brevin", "--port", "/dev/pts/7", "--size", "2", "--output",
                                "ti92.rom", "--no-keep-awake"});
        QCOMPARE(given.action, GuiCommand::Action::Run);
        QCOMPARE(given.port, QStringLiteral("/dev/pts/7"));
        // The option counts from 1 and the row from 0, so "--size 2" gives row 1, and -1 is left
        // to mean that no size was given.
        QCOMPARE(given.sizeRow, 1);
        QCOMPARE(given.target, QDir::current().absoluteFilePath(QStringLiteral("ti92.rom")));
        QVERIFY(!given.keepAwake);
    }

    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(GuiCommand::Action, action);
        QFETCH(QString, text);
        const GuiCommand command = readGuiCommandLine(QStringList{"brevin"} + arguments);
        QCOMPARE(command.action, action);
        // An empty expected text is contained in every string, so the "nothing" row tests the
        // action alone.
        QVERIFY2(command.text.contains(text), qPrintable(command.text));
        if (action == GuiCommand::Action::Version)
            QVERIFY(command.text.startsWith(text) && command.text.contains("GPL-3.0-or-later"));
    }

    void theProgramAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        QTest::newRow("--version") << QStringList{"--version"} << QString() << 0
                                   << "brevin " BREVIN_VERSION "\nCopyright" << QString();
        QTest::newRow("--help") << QStringList{"--help"} << QString() << 0
                                << "Usage: " << QString();
        // A usage error is found only once Qt has taken its own options, on a platform.
        QTest::newRow("unknown option")
            << QStringList{"-style", "fusion", "--colour"} << QStringLiteral("offscreen") << 2
            << QString() << "brevin: Unknown option 'colour'.\nTry brevin --help.\n";
    }

    void theProgramAnswersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const GuiRun run = runBrevin(arguments, platform);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.startsWith(out.toUtf8()), run.out.constData());
        // A row that expects output also demands a silent error stream. The usage row has an empty
        // out, so it passes here and is judged by the next check, which looks for its message in
        // err.
        QVERIFY2(out.isEmpty() || run.err.isEmpty(), run.err.constData());
        QVERIFY2(run.err.contains(err.toUtf8()), run.err.constData());
    }
};

// The guiless main creates a QCoreApplication, so the test itself runs without a display; the
// platform column concerns only the child.
QTEST_GUILESS_MAIN(TestGuiOptions)
#include "test_gui_options.moc"
