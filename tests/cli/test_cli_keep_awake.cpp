// SPDX-License-Identifier: GPL-3.0-or-later
// brevin-cli keeps the machine awake through logind while blocks flow: on a private
// dbus-daemon standing in for the system bus, with a recording logind.

#include "simulator/CalculatorSimulator.h"
#include "support/CliProcess.h"
#include "support/DesktopBus.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Checks that the command holds a sleep lock for the time of a transfer and gives it back however
// the transfer ends. One private bus serves the whole class and its services are restarted before
// each test, so the records hold only what that test caused. The command runs as a child process
// against a simulated calculator, and the tests then compare the recorded calls with the expected
// ones.
class TestCliKeepAwake final : public QObject
{
    Q_OBJECT

    DesktopBus m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        // Comes after the start, since there is no bus to point at before it, and ahead of every
        // test, whose child processes are to find this bus.
        m_bus.use();
    }

    // The portal is present on purpose: the absence of portal records then shows that the command
    // did not ask, not that there was nothing to ask.
    void init() { QVERIFY(m_bus.restartServices(DesktopBus::Portal::Present)); }

    // Held from the first block; let go at the end, whichever end it is.
    void theLockLastsAsLongAsTheTransfer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("success") << QStringLiteral("success");
        QTest::newRow("failure") << QStringLiteral("failure");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
    }

    void theLockLastsAsLongAsTheTransfer()
    {
        QFETCH(QString, end);
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        if (end == QLatin1String("failure"))
            options.vanishAfter = 3000;
        // The signal must arrive while blocks still flow, so this row alone has the simulator
        // paced.
        if (end == QLatin1String("SIGTERM"))
            options.paced = true;
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        QTemporaryDir dir;
        QProcess cli;
        startCli(cli, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom"),
                                   dir.path(), calculator.ptyPath()));
        // Waiting for the lock places what follows inside the transfer; a signal sent earlier
        // could end the program before it held any lock.
        QVERIFY(m_bus.waitFor(QStringLiteral("logind-inhibit"), std::chrono::seconds(30)));
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("logind-released")), QStringList());
        if (end == QLatin1String("SIGTERM"))
            ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
        const CliRun run = finishCli(cli);

        // The code shows that the run ended in the way the row names, so a release after some
        // other ending does not pass.
        const int expected = end == QLatin1String("success")   ? 0
                             : end == QLatin1String("failure") ? 3
                                                               : 130;
        // A calculator that vanishes may end the run with 4 as well as with 3, so the failure row
        // accepts both.
        QVERIFY2(run.exitCode == expected || (end == QLatin1String("failure") && run.exitCode == 4),
                 run.err.constData());
        QVERIFY(m_bus.waitFor(QStringLiteral("logind-released")));
        // Comparing the whole list also proves that the lock was taken once, not again for later
        // blocks.
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("logind-inhibit")),
                 QStringList{QStringLiteral("logind-inhibit what=sleep:idle who=brevin "
                                            "why=Copying the TI-92 ROM mode=block")});
        // A terminal, an SSH session above all, has no portal to ask.
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("portal")), QStringList());
        QVERIFY2(!run.err.contains("Could not keep"), run.err.constData());
    }

    void keepingAwakeCanBeTurnedOff()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        QTemporaryDir dir;
        const CliRun run = runCliProcess(
            cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom "
                                        "--no-keep-awake"),
                         dir.path(), calculator.ptyPath()));
        QCOMPARE(run.exitCode, 0);
        // No record at all is allowed, so a lock taken and released at once would fail too.
        QCOMPARE(m_bus.records(), QStringList());
        QVERIFY(!run.err.contains("Could not keep"));
    }

    // Without any bus the dump goes on, and says once that nothing keeps the machine up.
    void withoutABusTheDumpStillSucceeds()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        QTemporaryDir dir;
        QProcess cli;
        // Set before the start, because a process takes over its environment when it is launched.
        cli.setProcessEnvironment(environmentWithoutABus());
        startCli(cli, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom"),
                                   dir.path(), calculator.ptyPath()));
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err.count("Could not keep the machine awake"), 1);
    }
};

QTEST_MAIN(TestCliKeepAwake)
#include "test_cli_keep_awake.moc"
