// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LowLatency.h"
#include "platform/ProgramResources.h"
#include "platform/SerialControl.h"
#include "simulator/PtyLine.h"
#include "support/DumpHarness.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The driver's switch as a test sees it: what it holds, what it refuses, what was asked.
struct FakeDriver
{
    // Keeps its value between calls: a test can set it before the port opens and read it again
    // after the release to see whether the port left it as found.
    bool on = false;
    int readError = 0;
    int writeError = 0;
    // Refused requests are logged too, so the size counts attempts and not changes.
    QList<std::pair<int, bool>> writes; // fd, the value asked for
    QList<int> readFds;

    // Both lambdas hold this pointer, so the FakeDriver has to outlive the port it is given to.
    // The tests declare the driver before the port, which makes it the later one to be destroyed.
    LowLatencySwitch lowLatencySwitch()
    {
        return {[this](int fd, bool& value) {
                    readFds.append(fd);
                    // Filled in even when an error is returned, so a port that looked at the value
                    // without checking the error would be noticed.
                    value = on;
                    return readError;
                },
                [this](int fd, bool value) {
                    // Logged before the error is looked at: with writeError set to EPERM the list
                    // grows by one while the flag stays off.
                    writes.append({fd, value});
                    if (writeError == 0)
                        on = value;
                    return writeError;
                }};
    }
};

// The ways a port can lose its device. Each is a row of the first test, and all must lead to the
// same single write of false.
enum class Release { Release, PortOpenFalse, Destroyed, ProgramEnd };

// Setting the port open comes last, since that is the step that opens the device and asks the
// driver. The switch must therefore already be in place when this is called.
void openOn(SerialControl& port, const QString& device)
{
    port.setDevice(device);
    port.setLineSettings(LineSettings{});
    port.setPortOpen(true);
}

} // namespace

// Lets the enum travel through a QTest column and QFETCH. It stands outside the anonymous
// namespace because the macro specializes a Qt template, which has to happen at global scope.
Q_DECLARE_METATYPE(Release)

class TestLowLatency final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestedOnOpenAndGivenBackOnEveryRelease_data()
    {
        QTest::addColumn<Release>("release");
        QTest::newRow("release") << Release::Release;
        QTest::newRow("port closed") << Release::PortOpenFalse;
        QTest::newRow("control destroyed") << Release::Destroyed;
        QTest::newRow("program end") << Release::ProgramEnd;
    }

    void requestedOnOpenAndGivenBackOnEveryRelease()
    {
        QFETCH(Release, release);
        brevin::sim::PtyLine line;
        QString error;
        QVERIFY2(line.open(&error), qPrintable(error));
        FakeDriver driver;
        // On the heap so that the Destroyed row can end it, and the port inside it, in the middle
        // of the test.
        auto program = std::make_unique<ProgramResources>(nullptr);
        SerialControl* port = &program->port;
        port->setLowLatencySwitch(driver.lowLatencySwitch());

        openOn(*port, line.slavePath());
        QCOMPARE(driver.readFds.size(), 1);
        QVERIFY(driver.readFds.first() >= 0);
        // One write, on the very descriptor that was read: the port asks what is set first and
        // then switches on what was off.
        QCOMPARE(driver.writes, (QList<std::pair<int, bool>>{{driver.readFds.first(), true}}));
        QVERIFY(driver.on);

        switch (release) {
        case Release::Release:
            port->release();
            break;
        case Release::PortOpenFalse:
            port->setPortOpen(false);
            break;
        case Release::Destroyed:
            program.reset();
            // The port died with the program. Clearing the pointer keeps the second release below
            // from touching it.
            port = nullptr;
            break;
        case Release::ProgramEnd:
            program->programEnd.end();
            break;
        }
        QCOMPARE(driver.writes.size(), 2);
        // Giving back must use the descriptor of the opening. For a port opened on descriptor 7
        // the whole log reads {7, true}, {7, false}.
        QCOMPARE(driver.writes.last(), std::pair(driver.readFds.first(), false));
        QVERIFY(!driver.on);
        if (port) {
            port->release(); // a second release gives nothing back twice
            QCOMPARE(driver.writes.size(), 2);
        }
    }

    void aDriverWithoutTheSwitchIsNoFailure_data()
    {
        QTest::addColumn<bool>("onBefore");
        QTest::addColumn<int>("readError");
        QTest::addColumn<int>("writeError");
        // Zero where the read settles the matter, either because the switch is already on or
        // because the read fails. One where the read succeeds with "off" and the write is then
        // refused.
        QTest::addColumn<int>("writesOnOpen");
        QTest::newRow("already on: left as it is") << true << 0 << 0 << 0;
        QTest::newRow("no such ioctl (a pty)") << false << ENOTTY << 0 << 0;
        QTest::newRow("not for this driver") << false << EINVAL << 0 << 0;
        QTest::newRow("refused") << false << 0 << EPERM << 1;
    }

    void aDriverWithoutTheSwitchIsNoFailure()
    {
        QFETCH(bool, onBefore);
        QFETCH(int, readError);
        QFETCH(int, writeError);
        QFETCH(int, writesOnOpen);
        brevin::sim::PtyLine line;
        QString error;
        QVERIFY2(line.open(&error), qPrintable(error));
        FakeDriver driver;
        driver.on = onBefore;
        driver.readError = readError;
        driver.writeError = writeError;
        SerialControl port;
        port.setLowLatencySwitch(driver.lowLatencySwitch());

        openOn(port, line.slavePath());
        QVERIFY(port.portOpen());
        QCOMPARE(driver.writes.size(), writesOnOpen);
        // The port works as ever.
        QVERIFY(line.write("O", 1));
        // The byte was written at the other end of the pseudo-terminal. The two seconds are an
        // upper limit, and the wait shows that input still arrives after the switch was refused.
        QVERIFY(port.waitForInput(2000ms));
        QCOMPARE(port.read(1), QByteArray("O"));

        port.release();
        // Only a change the port made itself is undone. Writing false here would turn off a switch
        // that was on before the port came, as in the first row.
        QCOMPARE(driver.writes.size(), writesOnOpen); // nothing of ours to give back
        QCOMPARE(driver.on, onBefore);
    }

    // The kernel's own answer on a pseudo-terminal, and a whole dump through it.
    void aPseudoTerminalRefusesTheRequestAndTheDumpSucceeds()
    {
        const LowLatencySwitch kernel = systemLowLatencySwitch();
        QList<int> readErrors;
        int writes = 0;
        DumpHarness dump;
        // The real calls are wrapped to record what they answer. The lambdas refer to locals
        // declared before the harness, so these are still alive when its port is destroyed.
        dump.port.setLowLatencySwitch({[&](int fd, bool& on) {
                                           readErrors.append(kernel.read(fd, on));
                                           return readErrors.last();
                                       },
                                       [&](int fd, bool on) {
                                           ++writes;
                                           return kernel.write(fd, on);
                                       }});
        SimulatorOptions options;
        // 1048576 bytes is the 1 MB that RomV1 stands for, so image and chosen size agree.
        options.image = makeTestImage(1048576);
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));

        QCOMPARE(dump.run().end, DumpResult::End::Succeeded);
        QCOMPARE(readErrors.size(), 1);
        // Either error means that the driver does not know the request, and both are accepted.
        QVERIFY2(readErrors.first() == ENOTTY || readErrors.first() == EINVAL,
                 qPrintable(qt_error_string(readErrors.first())));
        // A failed read must end the attempt, so the kernel is never asked to change anything.
        QCOMPARE(writes, 0);
        QVERIFY(TestFiles::read(dump.choices.target) == options.image);
    }

    // Where this machine has a UART it may open, the kernel's switch goes on and back off.
    void aRealUartGetsItsSettingBack()
    {
        const LowLatencySwitch kernel = systemLowLatencySwitch();
        // The first device that both opens and answers the read decides the test; the others are
        // passed over.
        for (int com = 1; com <= 4; ++com) {
            const QString device = SerialControl::portNameFor(com);
            // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device
            // from becoming the controlling terminal of the test.
            const int probe = ::open(QFile::encodeName(device).constData(),
                                     O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (probe < 0)
                continue;
            bool before = false;
            if (kernel.read(probe, before) != 0) {
                ::close(probe);
                continue;
            }
            bool during = before;
            {
                // The port opens the device a second time while the probe stays open to watch the
                // setting. The inner scope ends the port, and with it its hold on the switch,
                // before the setting is read again.
                SerialControl port;
                openOn(port, device);
                QCOMPARE(kernel.read(probe, during), 0);
            }
            // Starts as the opposite of what is expected, so the comparison below cannot succeed
            // on a value that was never filled in.
            bool after = !before;
            QCOMPARE(kernel.read(probe, after), 0);
            ::close(probe);
            // Holds for either starting state: a switch that was off goes on and back off, one
            // that was on stays on throughout.
            QVERIFY(during);
            QCOMPARE(after, before);
            return;
        }
        QSKIP("No UART here that this user may open.");
    }

    void latencyTimerFromSysfs_data()
    {
        QTest::addColumn<QString>("contents"); // of latency_timer; empty: no such file
        QTest::addColumn<bool>("throughLink"); // the device named by a /dev/serial/by-id link
        // A negative number stands for an empty result, as a column of plain int has no other way
        // to say it.
        QTest::addColumn<int>("milliseconds"); // -1: nothing
        QTest::newRow("FTDI default") << "16\n" << false << 16;
        QTest::newRow("set low, through a by-id link") << "1\n" << true << 1;
        QTest::newRow("no timer (not an FTDI)") << "" << false << -1;
        QTest::newRow("garbage") << "fast\n" << false << -1;
    }

    void latencyTimerFromSysfs()
    {
        QFETCH(QString, contents);
        QFETCH(bool, throughLink);
        QFETCH(int, milliseconds);
        QTemporaryDir dev;
        QTemporaryDir sys;
        const QString tty = dev.filePath(QStringLiteral("ttyUSB0"));
        TestFiles::write(tty, {});
        QString device = tty;
        if (throughLink) {
            // The link's name differs from ttyUSB0 while the expected path does not, so the link
            // has to be followed before the device name is taken from it.
            device = dev.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
            QVERIFY(QFile::link(tty, device));
        }
        const QString timer =
            sys.filePath(QStringLiteral("class/tty/ttyUSB0/device/latency_timer"));
        // Without contents neither the file nor its directories exist. The path is still expected
        // to be worked out, and only reading it gives nothing.
        if (!contents.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(timer).path()));
            TestFiles::write(timer, contents.toLatin1());
        }

        QCOMPARE(latencyTimerFile(device, sys.path()), timer);
        const auto read = latencyTimerOf(latencyTimerFile(device, sys.path()));
        QCOMPARE(read.has_value(), milliseconds >= 0);
        if (read)
            QCOMPARE(read->count(), milliseconds);
    }
};

QTEST_GUILESS_MAIN(TestLowLatency)
#include "test_low_latency.moc"
