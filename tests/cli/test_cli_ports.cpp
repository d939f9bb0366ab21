// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"
#include "cli/LatencyNotice.h"
#include "cli/PortCommands.h"
#include "cli/TerminalOutput.h"
#include "platform/LowLatency.h"
#include "platform/SerialControl.h"
#include "platform/SystemPorts.h"
#include "simulator/CalculatorSimulator.h"
#include "simulator/PtyLine.h"
#include "support/CliProcess.h"
#include "support/PortFixtures.h"
#include "support/StreamCapture.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace std::chrono_literals;

// Checks how the command finds, lists and names serial ports. Most tests call the functions
// directly with made-up port facts and capture their output, so they do not depend on the
// machine's adapters. One dump runs inside the test process with its own port source, and the
// others start the real executable to show that it is wired to the same functions and refuses bad
// port options. This adapter's facts are shared by several of them.
const PortFacts kFtdi = ftdiAdapter();

} // namespace

class TestCliPorts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listPortsPrintsOneLabelALine_data()
    {
        QTest::addColumn<QList<PortFacts>>("ports");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Finding nothing is no failure: the hint goes to standard error, the list stays empty,
        // and the result is still 0.
        QTest::newRow("none") << QList<PortFacts>{} << QByteArray()
                              << QByteArray("No serial ports found. Is the adapter plugged in?\n");
        // The COM device is given last and printed first. It has no description, so its line is
        // the bare path without a dash.
        QTest::newRow("COM devices first, then the others")
            << QList<PortFacts>{{QStringLiteral("/dev/ttyACM0"), QStringLiteral("USB Serial")},
                                kFtdi,
                                {SerialControl::portNameFor(2)}}
            << (SerialControl::portNameFor(2) + "\n/dev/ttyACM0 \u2014 USB Serial\n" + kFtdiLabel +
                "\n")
                   .toUtf8()
            << QByteArray();
    }

    void listPortsPrintsOneLabelALine()
    {
        QFETCH(QList<PortFacts>, ports);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        StreamCapture printed;
        StreamCapture told;
        // The two streams are captured apart, so a label on the wrong one fails the comparison.
        QCOMPARE(listPorts(ports, printed.file(), told.file()), 0);
        QCOMPARE(printed.text(), out);
        QCOMPARE(told.text(), err);
    }

    void serialNumberLookUp_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("index"); // -1: not found
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("error");
        // An empty device column means that a COM choice is expected; otherwise the port must be
        // chosen by its device path.
        QTest::newRow("an adapter") << "A50285BI" << 4 << "/dev/ttyUSB0"
                                    << "";
        // Index 0 stands for COM1, since the comparison adds one: PortChoice::com(0 + 1).
        QTest::newRow("a COM port's device") << "UART1" << 0 << ""
                                             << "";
        QTest::newRow("unknown") << "B9" << -1 << ""
                                 << "no serial port with the serial number \"B9\" is plugged in; "
                                    "brevin-cli --list-ports shows the ports found.";
        // A number shared by two adapters picks neither. The message lists them in the order of
        // their paths, although ttyUSB2 is handed in first.
        QTest::newRow("shared") << "SAME" << -1 << ""
                                << "the serial number \"SAME\" belongs to /dev/ttyUSB1 and "
                                   "/dev/ttyUSB2; pass the device path instead.";
    }

    void serialNumberLookUp()
    {
        QFETCH(QString, serial);
        QFETCH(int, index);
        QFETCH(QString, device);
        QFETCH(QString, error);
        PortFacts com1{SerialControl::portNameFor(1)};
        com1.serialNumber = QStringLiteral("UART1");
        PortFacts twin1{QStringLiteral("/dev/ttyUSB2")};
        twin1.serialNumber = QStringLiteral("SAME");
        PortFacts twin2{QStringLiteral("/dev/ttyUSB1")};
        twin2.serialNumber = QStringLiteral("SAME");
        const SerialLookup found = portWithSerialNumber({twin1, kFtdi, com1, twin2}, serial);
        // A port and an error exclude each other: rows with an index expect an empty error, the
        // rest expect no port.
        QCOMPARE(found.port.has_value(), index >= 0);
        if (found.port)
            QVERIFY(*found.port ==
                    (device.isEmpty() ? PortChoice::com(index + 1) : PortChoice::device(device)));
        QCOMPARE(found.error, error);
    }

    // The limit lies between 2 and 3 ms: 3 is noted and 2 is not. A driver without a timer gives
    // no value at all and so no note.
    void aSlowAdapterIsNamed_data()
    {
        QTest::addColumn<int>("timer"); // ms; -1: the driver has none
        QTest::addColumn<bool>("noted");
        QTest::newRow("FTDI default, 16 ms") << 16 << true;
        QTest::newRow("3 ms") << 3 << true;
        QTest::newRow("2 ms") << 2 << false;
        QTest::newRow("1 ms") << 1 << false;
        QTest::newRow("no timer") << -1 << false;
    }

    void aSlowAdapterIsNamed()
    {
        QFETCH(int, timer);
        QFETCH(bool, noted);
        const QString file = QStringLiteral("/sys/class/tty/ttyUSB0/device/latency_timer");
        // The -1 of the table becomes an empty optional here, the form in which a missing timer is
        // passed.
        const auto note = latencyNotice(
            QStringLiteral("/dev/ttyUSB0"), file,
            timer < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(timer)));
        QCOMPARE(note.has_value(), noted);
        if (note) {
            QVERIFY(note->contains(QStringLiteral("/dev/ttyUSB0")));
            QVERIFY(note->contains(QStringLiteral("%1 ms").arg(timer)));
            // The note must carry the complete command with the very file that was given, so that
            // it can be copied as it stands.
            QVERIFY(note->contains(QStringLiteral("echo 1 | sudo tee ") + file));
        }
    }

    // The note comes when the port opens, read from the driver's file for that device.
    void theNoteFollowsTheOpeningOfThePort()
    {
        brevin::sim::PtyLine line;
        QString error;
        QVERIFY2(line.open(&error), qPrintable(error));
        // Takes the place of /sys, so the test can write a timer for a pseudo-terminal that has
        // none.
        QTemporaryDir sys;
        const QString timer = latencyTimerFile(line.slavePath(), sys.path());
        // The driver's file lies several folders deep, and writing it would fail without them.
        QVERIFY(QDir().mkpath(QFileInfo(timer).path()));
        TestFiles::write(timer, "16\n");
        StreamCapture told;
        SerialControl port;
        {
            TerminalOutput output(told.file(), false);
            // Called before the port has a device. It must therefore only prepare the note, as the
            // empty text below confirms, and read the timer when the port opens.
            noteSlowAdapter(port, output, sys.path());
            QVERIFY(told.text().isEmpty());
            port.setDevice(line.slavePath());
            port.setLineSettings(LineSettings{});
            port.setPortOpen(true);
            // The port outlives the output declared in this block, so it is released before the
            // output goes.
            port.release();
        }
        const QByteArray text = told.text();
        // A single line break means a single note, although the device and the settings were also
        // set after the call.
        QCOMPARE(text.count('\n'), 1);
        QVERIFY2(text.startsWith("brevin-cli: the adapter on " + line.slavePath().toUtf8() +
                                 " holds received bytes back for up to 16 ms"),
                 text.constData());
    }

    // The serial number is looked up in the ports the run is given, at the time it runs.
    void aDumpThroughASerialNumber()
    {
        QTemporaryDir dir;
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        PortFacts simulated{calculator.ptyPath(), QStringLiteral("simulated TI-92 cable")};
        simulated.serialNumber = QStringLiteral("SIM-92");
        int lookUps = 0;
        // Counts its calls, so the test can show that the ports are looked up once and not again
        // during the dump. The first adapter has another serial number and must be passed over.
        const PortSource ports = [&] {
            ++lookUps;
            return QList<PortFacts>{kFtdi, simulated};
        };
        const QString target = dir.filePath(QStringLiteral("ti92.rom"));

        const CliOutcome outcome =
            runCli({QStringLiteral("brevin-cli"), QStringLiteral("--port"),
                    QStringLiteral("serial:SIM-92"), QStringLiteral("--size"), QStringLiteral("1"),
                    QStringLiteral("--output"), target},
                   ports);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(lookUps, 1);
        // The simulator's own view is checked besides the file: the calculator, too, must have
        // seen its image accepted.
        QVERIFY(calculator.imageAccepted());
        QVERIFY(TestFiles::read(target) == options.image);
    }

    void theExecutableListsThePortsOfThisMachine()
    {
        StreamCapture printed;
        StreamCapture told;
        // The expected texts are made by the same function from this machine's ports, so the test
        // holds with adapters plugged in and without.
        listPorts(systemPorts(), printed.file(), told.file());

        const CliRun run = runCliProcess({QStringLiteral("--list-ports")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, printed.text());
        QCOMPARE(run.err, told.text());
        for (const QByteArray& line : run.out.split('\n')) {
            // The text ends in a line break, so the split leaves an empty last piece. With no
            // ports that is the only piece.
            if (!line.isEmpty())
                QVERIFY2(line.startsWith("/dev/"), line.constData());
        }
    }

    void theExecutableRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {dir} is the temporary folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Refused by its arguments alone, hence 2, while a serial number that is well formed but
        // not plugged in counts as a port that cannot be opened, hence 3.
        QTest::newRow("list-ports with a dump's options")
            << QStringList{"--list-ports", "--port", "COM1"} << 2
            << "--list-ports takes no other options";
        QTest::newRow("serial: without a number")
            << QStringList{"--port", "serial:", "--size", "1", "--output", "{dir}/ti92.rom"} << 2
            << "--port serial: needs a serial number";
        QTest::newRow("no adapter with that number")
            << QStringList{"--port",   "serial:brevin-no-such-serial",
                           "--size",   "1",
                           "--output", "{dir}/ti92.rom"}
            << 3 << "no serial port with the serial number \"brevin-no-such-serial\"";
    }

    void theExecutableRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Done in the running test, because the table is filled before the temporary folder
        // exists.
        arguments.replaceInStrings(QStringLiteral("{dir}"), dir.path());

        const CliRun run = runCliProcess(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(run.out.isEmpty());
        // The refusals must come before any file is created; a leftover work file would stand in
        // the way of the next dump.
        QVERIFY(QDir(dir.path()).isEmpty()); // no work file was made
    }
};

QTEST_GUILESS_MAIN(TestCliPorts)
#include "test_cli_ports.moc"
