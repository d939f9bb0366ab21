// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LineSettings.h"
#include "platform/PlatformFailure.h"
#include "platform/PortFailureText.h"
#include "platform/SerialControl.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal, standing in for the cable's other side.
class PtyEnd final
{
public:
    // A failed step leaves the path empty, and a descriptor already opened is still closed by the
    // destructor. The other side can be opened only after grantpt and unlockpt. O_NOCTTY keeps the
    // terminal from becoming the controlling one of the test process.
    PtyEnd()
    {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            return;
        // Without raw mode the terminal would echo input, hold it back until a line ends and
        // translate some characters, so single bytes would not pass unchanged.
        termios raw{};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
        // ptsname returns a buffer that its next call overwrites, so the name is copied at once.
        m_path = QString::fromLocal8Bit(::ptsname(m_fd));
    }
    ~PtyEnd() { close(); }
    // A copy would close the same descriptor a second time.
    PtyEnd(const PtyEnd&) = delete;
    PtyEnd& operator=(const PtyEnd&) = delete;

    const QString& path() const { return m_path; }
    // QVERIFY returns from this helper only: a short write marks the test as failed, but the
    // caller goes on.
    void send(const QByteArray& bytes)
    {
        QVERIFY(::write(m_fd, bytes.data(), bytes.size()) == bytes.size());
    }
    // Does a single read of at most 64 bytes, so a longer message may need several calls. An empty
    // result stands for a timeout as well as for a failed poll or read.
    QByteArray receive(int timeoutMs = 2000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return {};
        char buffer[64];
        const auto n = ::read(m_fd, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
    // Closing this end hangs up the other one, which is how the tests make a device vanish.
    // Setting -1 lets the destructor call this again without closing a descriptor number that may
    // have been reused.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QString m_path;
};

// Device and line settings are set before the port is opened. A PlatformFailure from the opening
// passes through to the caller.
void openOn(SerialControl& port, const QString& device)
{
    port.setDevice(device);
    port.setLineSettings(LineSettings{});
    port.setPortOpen(true);
}

} // namespace

class TestSerialControl final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comNumbersMapToThePlatformsNames()
    {
        // COM numbers count from 1 and the device names from 0, so COM 4 is ttyS3.
        QCOMPARE(SerialControl::portNameFor(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(SerialControl::portNameFor(4), QStringLiteral("/dev/ttyS3"));
        SerialControl port;
        port.setCommPort(3);
        QCOMPARE(port.portName(), QStringLiteral("/dev/ttyS2"));
        // A device given by name wins over the COM number set before it.
        port.setDevice(QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(port.portName(), QStringLiteral("/dev/ttyUSB0"));
    }

    void lineSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the link's own") << "9600,N,8,1" << true;
        QTest::newRow("even parity, two stop bits") << "19200,E,7,2" << true;
        QTest::newRow("missing field") << "9600,N,8" << false;
        QTest::newRow("unknown parity") << "9600,X,8,1" << false;
        // Only what a serial link of ours would ask for.
        QTest::newRow("mark parity") << "9600,M,8,1" << false;
        QTest::newRow("one and a half stop bits") << "9600,N,8,1.5" << false;
        QTest::newRow("nine data bits") << "9600,N,9,1" << false;
        QTest::newRow("no baud rate") << ",N,8,1" << false;
    }

    // Only acceptance is compared here, not the values that were parsed.
    void lineSettings()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(parseLineSettings(text).has_value(), valid);
    }

    void aPortThatCannotBeOpenedFailsInThePlatformsWords()
    {
        SerialControl port;
        try {
            // The opening throws, so QFAIL is reached only if the missing port was opened after
            // all.
            openOn(port, QStringLiteral("/dev/brevin-no-such-port"));
            QFAIL("opened a missing port");
        } catch (const PlatformFailure& failure) {
            QCOMPARE(failure.description(),
                     QStringLiteral("The port /dev/brevin-no-such-port could not be opened: No "
                                    "such file or directory. Check that the cable is plugged in "
                                    "and that the right port is chosen."));
        }
        // A failed opening must leave the port closed.
        QVERIFY(!port.portOpen());
    }

    void openFailureTexts_data()
    {
        // The error travels through the table as a plain int and is cast back to QSerialPort's
        // enum in openFailureTexts().
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("advice"); // what follows the system's words

        // arg() replaces both places of %1 in one call, so the group in the explanation and the
        // one in the command are the same.
        const QString usermod = QStringLiteral(
            " It may be used by the members of the group \"%1\". Add yourself to that group "
            "with \"sudo usermod -aG %1 $USER\", then log out and in again.");
        QTest::newRow("denied, device of dialout")
            << int(QSerialPort::PermissionError) << "Permission denied" << true << "dialout"
            << usermod.arg(QStringLiteral("dialout"));
        QTest::newRow("denied, device of uucp")
            << int(QSerialPort::PermissionError) << "Permission denied" << true << "uucp"
            << usermod.arg(QStringLiteral("uucp"));
        const QString administrator = QStringLiteral(
            " Only the administrator may use it; ask for your user to be given read and write "
            "access to it.");
        // Nobody is told to join the group root: this case gets the same advice as an unknown
        // group.
        QTest::newRow("denied, device of root")
            << int(QSerialPort::PermissionError) << "Permission denied" << true << "root"
            << administrator;
        QTest::newRow("denied, group unknown")
            << int(QSerialPort::PermissionError) << "Permission denied" << true << QString()
            << administrator;
        const QString busy =
            QStringLiteral(" Another program is using it; close that program, then start again.");
        // The error code is PermissionError here too. What separates a busy port from a forbidden
        // one is that denied is false, so the group, though known, must not lead to the usermod
        // advice.
        QTest::newRow("locked by another program")
            << int(QSerialPort::PermissionError) << "Permission error while locking the device"
            << false << "dialout" << busy;
        QTest::newRow("held exclusively")
            << int(QSerialPort::PermissionError) << "Device or resource busy" << false << "dialout"
            << busy;
        QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError)
                                 << "No such file or directory" << false << QString()
                                 << " Check that the cable is plugged in and that the right "
                                    "port is chosen.";
        // This reason already ends with a full stop, and no advice follows it.
        QTest::newRow("not a terminal")
            << int(QSerialPort::UnsupportedOperationError) << "Inappropriate ioctl for device."
            << false << QString() << QString();
    }

    void openFailureTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(bool, denied);
        QFETCH(QString, group);
        QFETCH(QString, advice);
        // The text is built from given values, so denied ports and foreign groups can be tried
        // without such devices on the machine.
        const QString text = PortFailureText::openFailed(
            QStringLiteral("/dev/ttyUSB0"), QSerialPort::SerialPortError(error), reason,
            {.denied = denied, .group = group});
        // The message ends the system's words with exactly one full stop: "Permission denied"
        // gains one, "Inappropriate ioctl for device." keeps its own.
        QString words = reason;
        if (!words.endsWith(u'.'))
            words += u'.';
        QCOMPARE(text,
                 QStringLiteral("The port /dev/ttyUSB0 could not be opened: ") + words + advice);
    }

    void theDeviceTellsItsGroup()
    {
        PtyEnd far;
        const PortFailureText::DeviceAccess access = PortFailureText::deviceAccess(far.path());
        QVERIFY(!access.denied); // this process opened it
        // The group of a pseudo-terminal depends on the system, so the expected name is looked up
        // here and not written down.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(far.path()).constData(), &status), 0);
        QCOMPARE(access.group, QString::fromLocal8Bit(::getgrgid(status.st_gid)->gr_name));
        // A device that does not exist has no group to name, and asking for it is no failure.
        QCOMPARE(PortFailureText::deviceAccess(QStringLiteral("/dev/brevin-no-such-port")).group,
                 QString());
    }

    void anOpenPortCannotBeOpenedAgain()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        // The refused second opening must not upset the first: release() still closes the port,
        // and the same device opens again afterwards. The far end stays open throughout, so the
        // device does not vanish in between.
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, port.setPortOpen(true));
        port.release();
        QVERIFY(!port.portOpen());
        port.setPortOpen(true); // released ports open again
        QVERIFY(port.portOpen());
    }

    void readsOneCharacterAtATimeAndNeverBlocks()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        QCOMPARE(port.inBufferCount(), 0);
        QCOMPARE(port.read(1), QByteArray()); // nothing waits: empty, at once

        far.send("BegT");
        QVERIFY(port.waitForInput(std::chrono::milliseconds(2000)));
        // The wait may end with the first byte, before the other three are there, so the count is
        // tried until it reaches 4.
        QTRY_COMPARE(port.inBufferCount(), 4);
        QCOMPARE(port.read(1), QByteArray("B"));
        QCOMPARE(port.inBufferCount(), 3);

        // The byte has its top bit set, which a line of seven data bits would lose.
        port.output(QByteArray(1, '\xF8'));
        QCOMPARE(far.receive(), QByteArray(1, '\xF8'));
    }

    void bytesComeInTheOrderTheyArrivedWhoeverReadThem()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        far.send("Beg");
        // The wait takes in what has arrived by now, while the later "T" comes in by another way.
        // readAll() must put the earlier bytes first, or "T" could overtake "Beg".
        QVERIFY(port.waitForInput(std::chrono::milliseconds(2000))); // read here
        far.send("T");
        QTest::qWait(200); // read by the event loop's notifier into the port's own buffer
        QCOMPARE(port.readAll(), QByteArray("BegT"));
    }

    void aWaitWithNothingToReadIsNoFailure()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        QVERIFY(!port.waitForInput(std::chrono::milliseconds(20)));
        // The second wait shows that the first timeout left no error behind that would make later
        // calls throw.
        QVERIFY(!port.waitForInput(std::chrono::milliseconds(20)));
        QCOMPARE(port.inBufferCount(), 0);
    }

    void aVanishedDeviceFailsInsteadOfReadingNothing()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        far.close();
        bool failed = false;
        // The hang-up may show in the event loop or in either call, and not necessarily at once.
        // So up to 100 rounds are tried, each waiting at most 10 ms for input, and the first
        // failure ends them.
        for (int poll = 0; poll < 100 && !failed; ++poll) {
            try {
                // The port's notifiers run only while events are processed, and nothing else runs
                // the event loop in this test.
                QCoreApplication::processEvents();
                port.waitForInput(std::chrono::milliseconds(10));
                port.inBufferCount();
            } catch (const PlatformFailure& failure) {
                QVERIFY(!failure.description().isEmpty());
                failed = true;
            }
        }
        QVERIFY(failed);
    }

    void writingToAVanishedDeviceFails()
    {
        PtyEnd far;
        SerialControl port;
        openOn(port, far.path());
        far.close();
        try {
            // The failure must come from output() itself, as no other call on the port follows
            // that could report it.
            port.output(QByteArray(1, '\x2A'));
            QFAIL("the checksum went nowhere without a failure");
        } catch (const PlatformFailure& failure) {
            // The description is printed when it lacks these words, so a failed run shows what was
            // said instead.
            QVERIFY2(failure.description().contains(QStringLiteral("hung up or was unplugged")),
                     qPrintable(failure.description()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSerialControl)
#include "test_serial_control.moc"
