// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"
#include "support/CliProcess.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the brevin-cli executable as a separate process and checks what a user or script sees of
// it: exit code, both output streams, and the ROM and work files left in a temporary folder. A
// test starts a simulated calculator or a silent terminal where it needs one, fills the port and
// folder into an argument template, starts the process and collects its result with finishCli. The
// same image and its packed form serve all tests as the expected contents, so a partial work file
// can be compared as a prefix of the packed form.
constexpr qint64 kOneMegabyte = 1048576;
constexpr int kProcessTimeoutMs = 120000;

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestCli final : public QObject
{
    Q_OBJECT

private:
    // Declared before m_work, whose initializer reads it; members are initialized in the order of
    // their declaration.
    QByteArray m_image = makeTestImage(kOneMegabyte);
    // The complete work file for m_image. The tests count it in blocks of 8 bytes.
    QByteArray m_work = packImage(m_image);

    // A work file's contents by a short description; nothing for "none".
    std::optional<QByteArray> workContents(const QString& what) const
    {
        if (what == QLatin1String("none"))
            return std::nullopt;
        if (what == QLatin1String("old"))
            return QByteArray("payloads of an earlier dump");
        // The number before the space is the count of blocks: "2 blocks" gives the first 2 * 8 =
        // 16 bytes of the packed image.
        return m_work.first(8 * what.section(QLatin1Char(' '), 0, 0).toInt()); // "n blocks"
    }

private Q_SLOTS:
    // Each row gives a command line, the work file before and after the run, the exit code and a
    // part of the message. The codes tell the kinds of failure apart: 2 for refused arguments or
    // files, 3 for a port that does not open, 4 for a failed transfer and 5 for a work file that
    // cannot be unpacked.
    void exitCodesAndReplaceRules_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("wrongReplyAt"); // a calculator on {port} when above 0
        QTest::addColumn<QString>("workBefore");
        QTest::addColumn<QString>("workAfter");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // The {port} and {dir} marks are filled in when the row runs, since the folder and the
        // simulator's port do not exist yet.
        const QString dump = QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom");
        const QString recover = QStringLiteral("--from-work {dir}/ti92.tmp --size 1 ");
        QTest::newRow("no port") << "--size 1 --output {dir}/ti92.rom" << 0 << "none"
                                 << "none" << 2 << "--port is missing";
        QTest::newRow("unknown option") << dump + " --colour" << 0 << "none"
                                        << "none" << 2 << "Unknown option";
        QTest::newRow("bad size") << "--port COM1 --size 3 --output {dir}/ti92.rom" << 0 << "none"
                                  << "none" << 2 << "--size takes 1 or 2";
        QTest::newRow("refused target")
            << "--port COM1 --size 1 --output {dir}/x.tmp" << 0 << "none"
            << "none" << 2 << "cannot be the target file";
        QTest::newRow("missing port") << dump << 0 << "none"
                                      << "none" << 3 << "could not be opened";
        // The third reply is wrong, so two blocks have been accepted and the work file keeps
        // exactly those 16 bytes.
        QTest::newRow("wrong reply") << dump << 3 << "none"
                                     << "2 blocks" << 4 << "Error ! Error receiving Datas 2";
        // Without --replace the earlier work file must come through unchanged, and the message
        // names the option that would allow it.
        QTest::newRow("work file in the way") << dump << 0 << "old"
                                              << "old" << 2 << "--replace";
        // The old payloads must be gone entirely: the file afterwards holds the two new blocks and
        // nothing else.
        QTest::newRow("work file replaced") << dump + " --replace" << 3 << "old"
                                            << "2 blocks" << 4 << "Error receiving Datas 2";
        // Recovery from 100 blocks, 800 bytes, fails, but its source must survive for another try.
        QTest::newRow("short work file") << recover + "--output {dir}/ti92.rom" << 0 << "100 blocks"
                                         << "100 blocks" << 5 << "Too few blocks";
        // Writing the output over the file it is read from would destroy the only copy, so this is
        // refused before anything is touched.
        QTest::newRow("work file as output")
            << recover + "--output {dir}/ti92.tmp" << 0 << "100 blocks"
            << "100 blocks" << 2 << "cannot be the work file";
    }

    void exitCodesAndReplaceRules()
    {
        QFETCH(QString, arguments);
        QFETCH(int, wrongReplyAt);
        QFETCH(QString, workBefore);
        QFETCH(QString, workAfter);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("ti92.tmp"));
        if (const auto before = workContents(workBefore))
            TestFiles::write(work, *before);
        // Nothing creates this path, so a row without a simulator that gets as far as opening the
        // port fails there.
        QString port = dir.filePath(QStringLiteral("no-such-port"));
        std::unique_ptr<CalculatorSimulator> calculator;
        // The simulator is started before the command, because its port path exists only from then
        // on.
        if (wrongReplyAt > 0) {
            SimulatorOptions options;
            options.image = m_image;
            options.wrongReplyAt = wrongReplyAt;
            calculator = std::make_unique<CalculatorSimulator>(options);
            QVERIFY(calculator->start());
            port = calculator->ptyPath();
        }

        QProcess cli;
        startCli(cli, cliArguments(arguments, dir.path(), port));
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        // Failures speak on standard error alone, so a script reading standard output gets nothing
        // it could mistake for a result.
        QVERIFY(run.out.isEmpty());
        // No row ends in success, so a ROM file must not appear in any of them, not even a partial
        // one.
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("ti92.rom"))));
        const auto after = workContents(workAfter);
        // Existence is compared first: "none" demands that no work file is there, which an empty
        // file would not satisfy.
        QCOMPARE(TestFiles::exists(work), after.has_value());
        if (after)
            QVERIFY(TestFiles::read(work) == *after);
    }

    void versionNamesTheLicence()
    {
        const CliRun run = runCliProcess({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("brevin-cli " BREVIN_VERSION "\nCopyright"),
                 run.out.constData());
        QVERIFY(run.out.contains("License GPL-3.0-or-later"));
        QVERIFY(run.err.isEmpty());
    }

    void aCleanDumpGivesTheImage()
    {
        QTemporaryDir dir;
        SimulatorOptions options;
        options.image = m_image;
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());

        QProcess cli;
        startCli(cli, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom"),
                                   dir.path(), calculator.ptyPath()));
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, 0);
        // The closing message goes to standard error, while the checksum and size below go to
        // standard output, where they can be piped.
        QVERIFY(run.err.contains("Done ! Brevin done successfully."));
        QVERIFY(TestFiles::read(dir.filePath(QStringLiteral("ti92.rom"))) == m_image);
        QVERIFY(run.out.contains("sha256: " + sha256Hex(m_image) + '\n'));
        QVERIFY(run.out.contains("size: 1048576 bytes\n"));
        // After a success the work file has served its purpose and is removed; only recovery keeps
        // the one it was given.
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("ti92.tmp"))));
    }

    void aSignalEndsTheDumpAndKeepsTheAcceptedBlocks_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("blocksFirst"); // 0: while waiting for the calculator
        QTest::newRow("Ctrl-C mid-transfer") << int(SIGINT) << 1000;
        QTest::newRow("SIGTERM while waiting") << int(SIGTERM) << 0;
    }

    void aSignalEndsTheDumpAndKeepsTheAcceptedBlocks()
    {
        // Covers both places a signal can arrive: in the middle of a transfer, and while the
        // program still waits for a first block on a line that stays silent.
        QFETCH(int, signal);
        QFETCH(int, blocksFirst);
        QTemporaryDir dir;
        std::unique_ptr<CalculatorSimulator> calculator;
        Terminal silentLine; // a calculator that never sends
        QString port;
        if (blocksFirst > 0) {
            SimulatorOptions options;
            options.image = m_image;
            calculator = std::make_unique<CalculatorSimulator>(options);
            QVERIFY(calculator->start());
            port = calculator->ptyPath();
        } else {
            QVERIFY(silentLine.isValid());
            port = silentLine.path();
        }

        QProcess cli;
        startCli(cli, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom"),
                                   dir.path(), port));
        QByteArray err;
        // Each read drains the stream, so the pieces are added up until the whole prompt has come.
        // From then on the program is waiting for the calculator and a signal meets it in a known
        // state.
        QTRY_VERIFY_WITH_TIMEOUT((err += cli.readAllStandardError()).contains("run kelvane"),
                                 kProcessTimeoutMs);
        int acceptedBefore = 0;
        if (calculator) {
            QTRY_VERIFY_WITH_TIMEOUT(calculator->acceptedBlocks() >= blocksFirst,
                                     kProcessTimeoutMs);
            // Read just before the signal is sent, this is the lower bound for what must be kept;
            // the transfer may still move on until the signal takes effect.
            acceptedBefore = calculator->acceptedBlocks();
        }
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        const CliRun run = finishCli(cli);

        // By shell convention 130 is 128 plus SIGINT's number 2. The program returns it for
        // SIGTERM too.
        QCOMPARE(run.exitCode, 130);
        QVERIFY(run.err.contains("Interrupted."));
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("ti92.rom"))));
        const QString work = dir.filePath(QStringLiteral("ti92.tmp"));
        if (!calculator) {
            QVERIFY(!TestFiles::exists(work)); // nothing came, so nothing is kept
            return;
        }
        // The calculator counts a block when it sends "O"; the last one may not have
        // reached the work file.
        const QByteArray kept = TestFiles::read(work);
        // A block is written whole or not at all, so the file can be recovered from without
        // trimming.
        QCOMPARE(kept.size() % 8, 0);
        // With 1000 blocks accepted before the signal, at least 999 must be in the file, and no
        // more than the calculator's final count.
        QVERIFY(kept.size() / 8 >= acceptedBefore - 1);
        QVERIFY(kept.size() / 8 <= calculator->acceptedBlocks());
        // The right number of blocks is not enough: they must also be the first ones, in order and
        // unaltered.
        QVERIFY(kept == m_work.first(kept.size()));
    }

    void aPortRefusedForLackOfPermissionSaysWhoMayUseIt()
    {
        // A pseudo-terminal stands in for the serial device; its far end keeps it alive.
        Terminal far;
        QVERIFY(far.isValid());
        const QString device = far.path();
        const QByteArray node = QFile::encodeName(device);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // QTemporaryDir makes its folder for the owner alone. The others' rights let the user
        // nobody enter it and write there.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther |
                                              QFile::ExeOther);

        // Root may open any device, so as root the program runs as nobody, beside a
        // device of the group dialout as Debian has its serial ports.
        QString program = cliProgram();
        QStringList arguments = {
            QStringLiteral("--port"),   device,
            QStringLiteral("--size"),   QStringLiteral("1"),
            QStringLiteral("--output"), dir.filePath(QStringLiteral("ti92.rom"))};
        // File modes do not hold root back, so the refusal has to be brought about in two ways,
        // depending on who runs the test.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody)
                QSKIP("no user nobody to run as");
            if (const group* dialout = ::getgrnam("dialout"))
                QCOMPARE(::chown(node.constData(), 0, dialout->gr_gid), 0);
            // Owner and group may read and write, others may not, and nobody is then one of the
            // others.
            QCOMPARE(::chmod(node.constData(), 0660), 0);
            // A copy in the open folder, so that nobody can reach it wherever the build is.
            const QString copy = dir.filePath(QStringLiteral("brevin-cli"));
            QVERIFY(QFile::copy(program, copy));
            // setpriv changes user and group and drops the supplementary groups, through which
            // access could otherwise remain. The "--" ends its own options, so those that follow
            // go to the copied program.
            arguments = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                    QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                    QStringLiteral("--clear-groups"), QStringLiteral("--"), copy} +
                        arguments;
            program = QStringLiteral("setpriv");
        } else {
            // Mode 0 refuses even the owner, which is enough when the test does not run as root.
            QCOMPARE(::chmod(node.constData(), 0), 0);
        }
        struct stat status = {};
        QCOMPARE(::stat(node.constData(), &status), 0);
        // The group is read back from the device and not assumed, since dialout may not exist and
        // an ordinary user's terminal has another group.
        const QString group = QString::fromLocal8Bit(::getgrgid(status.st_gid)->gr_name);

        QProcess cli;
        startCli(cli, arguments, program);
        const CliRun run = finishCli(cli);
        far.hangUp();

        const QString err = QString::fromLocal8Bit(run.err);
        // These mark a failure of setpriv itself, 127 being the usual code for a command not
        // found. That says nothing about the program, so the test is skipped.
        if (run.exitCode == 127 || err.startsWith(QLatin1String("setpriv:")))
            QSKIP(qPrintable(QStringLiteral("cannot run as nobody here: ") + err));
        QCOMPARE(run.exitCode, 3);
        const QString text =
            QStringLiteral("The port %1 could not be opened: Permission denied. It may be used by "
                           "the members of the group \"%2\". Add yourself to that group with "
                           "\"sudo usermod -aG %2 $USER\", then log out and in again.")
                .arg(device, group);
        QVERIFY2(err.contains(QStringLiteral("Error ! ") + text), qPrintable(err));
        QCOMPARE(err.count(device), 1); // the port is named once
    }

    // Recovery needs no calculator, so the port is left empty. The work file has another name than
    // the output to show that the path given is the one read.
    void recoveryUnpacksACompleteWorkFileAndKeepsIt()
    {
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("kept.tmp"));
        TestFiles::write(work, m_work);

        QProcess cli;
        startCli(cli,
                 cliArguments(
                     QStringLiteral("--from-work {dir}/kept.tmp --size 1 --output {dir}/ti92.rom"),
                     dir.path(), {}));
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(TestFiles::read(dir.filePath(QStringLiteral("ti92.rom"))) == m_image);
        QVERIFY(run.out.contains("sha256: " + sha256Hex(m_image) + '\n'));
        // The user is told where the work file still lies, and its bytes are compared below to
        // show it was only read.
        QVERIFY(run.out.contains("kept: " + work.toUtf8()));
        QVERIFY(TestFiles::read(work) == m_work);
    }
};

// No test here opens a window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
