// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CliFaultTable.h"

#include <QTest>

using namespace FaultImages;
using Row = CliFaultRow;

// Qt Test carries each Row from matrix_data() to matrix() inside a QVariant, which needs the type
// declared to the meta-type system. The macro specializes a Qt template, so it has to stand at
// namespace scope, ahead of the class that uses it.
Q_DECLARE_METATYPE(Row)

// The rows of brevin-cli's fault table that run a whole transfer, each for seconds: a test
// of their own, which the suite runs beside the others.
class TestFaultsCliWholeDumps final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before matrix() and then runs matrix() once for each row added here. A
    // row names just the members that matter to it and leaves the others at CliFaultRow's
    // defaults. Designated initializers must follow the order in which the struct declares its
    // members.
    void matrix_data()
    {
        // The column name has to equal the variable name in QFETCH(Row, row), which looks the data
        // up by that text.
        QTest::addColumn<Row>("row");
        // A Ctrl-C after success, as while a pager holds up the report, must not undo it.
        QTest::newRow("2 % of blocks corrupted in transit, a whole dump; Ctrl-C at the report")
            << Row{.calculator = calculator(
                       kFull, [](SimulatorOptions& o) { o.corruptInTransit = every(50, 149797); }),
                   .interruptOn = "Done !",
                   .stalledReport = true,
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true};
        // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus signal number 2.
        // Unlike the rows that finish, this one does not set imageWritten.
        QTest::newRow("interrupt while converting")
            << Row{.calculator = calculator(kFull),
                   .interruptOn = "Converting...",
                   .orComplete = true,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted.")};
        // The way out of a stop that cannot finish, as --help says.
        QTest::newRow("three Ctrl-Cs within a second at a stuck report end it at once")
            << Row{.calculator = calculator(kFull),
                   .interruptOn = "Done !",
                   .stalledReport = true,
                   .exitCode = -1,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true,
                   .repeats = 3};
        // Losing the work file costs a second line in the report but not the dump: the exit code
        // stays 0 and the image is still expected to be written.
        QTest::newRow("work file removed by another program during the transfer")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully.\nThe image is "
                                             "complete, but its work file {dir}/ti92.tmp could "
                                             "not be deleted: No such file or directory"),
                   .imageWritten = true,
                   .removeWorkAfter = 100};
        // A dot at the front hides the name from ordinary folder listings, so this row fails if
        // the link is looked for by listing the folder without hidden entries.
        QTest::newRow("hidden work file is a link to another file, --replace, whole dump") << Row{
            .calculator = calculator(kFull),
            .arguments =
                QStringLiteral("--port {port} --size 1 --output {dir}/.ti92.rom --replace"),
            .exitCode = 0,
            .message = QStringLiteral("Done ! Brevin done successfully."),
            .imageWritten = true,
            .prepare = [](const QDir& dir, Leftovers& left) {
                // The row's own --output changes both names, so the expectations are told of them:
                // .ti92.rom gives .ti92.tmp, its last three characters replaced.
                left.target = QStringLiteral(".ti92.rom");
                left.work = QStringLiteral(".ti92.tmp");
                // The link's aim is a real file with known contents, so a dump that wrote its
                // blocks through the link would visibly change it.
                TestFiles::write(dir.filePath(QStringLiteral("precious")), kEarlier);
                QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(left.work));
                // Listed as untouched, the file must hold the same bytes afterwards. --replace may
                // take away the link, not what it leads to.
                left.untouched.insert(QStringLiteral("precious"), kEarlier);
            }};
        // A check that follows links would report nothing under this name, because the link's aim
        // is not there. Opening the name for writing would then create that aim instead of a work
        // file.
        QTest::newRow("work file is a dangling link, --replace, whole dump")
            << Row{.calculator = calculator(kFull),
                   .arguments = kDump + QStringLiteral(" --replace"),
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true,
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       // A stray file under the link's aim would show as left beside the target.
                       QFile::link(dir.filePath(QStringLiteral("stray")), dir.filePath(left.work));
                   }};
        // The calculator's own ending decides the image, whatever size was chosen.
        QTest::newRow("1 MB chosen, a 2 MB calculator: the whole 2 MB image")
            << Row{.calculator = calculator(kFullV2),
                   .exitCode = 0,
                   .message = QStringLiteral(
                       "The calculator sends more than 1 MB: its ROM is 2 MB (ROM v2.x), so the "
                       "image is 2 MB, not the 1 MB chosen.\nConnected... 1048579/2097152 50.0%"),
                   .imageWritten = true};
        // A 1 MB ROM takes 149797 blocks of 7 bytes, 1048579 bytes in all and so 3 more than the
        // 1048576 of the image. Silence after exactly that many blocks counts as the calculator's
        // end, not as a broken transfer, which is why the exit code is 0.
        QTest::newRow("2 MB chosen, a 1 MB calculator falls silent: the 1 MB image")
            << Row{.calculator = calculator(kFull),
                   .arguments = QStringLiteral("--port {port} --size 2 --output {dir}/ti92.rom"),
                   .exitCode = 0,
                   .message = QStringLiteral(
                       "The calculator stopped after 1 MB: its ROM is 1 MB (ROM v1.x), so the "
                       "image is 1 MB, not the 2 MB chosen.\nConverting..."),
                   .imageWritten = true,
                   .endsWithin = 10};
        QTest::newRow("--verify, identical, with blocks corrupted on the line and resent")
            << Row{.calculator = calculator(kFull,
                                            [](SimulatorOptions& o) {
                                                // An early block, one further on and the very last
                                                // one of the 149797, so that resending is also tried
                                                // where the comparison is about to end.
                                                o.corruptInTransit = {2, 777, 149797};
                                            }),
                   .arguments = kVerify,
                   .exitCode = 0,
                   .noWorkFile = true,
                   .prepare = imageToVerify(kFull)};
        // A copy, because kFull is also what the calculator sends. Changing the copy detaches it
        // and leaves kFull as it was.
        QByteArray oneByteOff = kFull;
        // Flipping one bit makes the byte differ whatever it held. Offset 5000 lies in the block
        // that covers bytes 4998 to 5004, the 715th, so a single block differs. The cast is needed
        // because the exclusive or yields an int.
        oneByteOff[5000] = static_cast<char>(oneByteOff[5000] ^ 0x10);
        // The altered copy lies on disk while the calculator sends kFull. A difference has an exit
        // code of its own, 6, and the message gives the first offset in decimal and in
        // hexadecimal: 5000 is 0x1388.
        QTest::newRow("--verify, one block differs")
            << Row{.calculator = calculator(kFull),
                   .arguments = kVerify,
                   .exitCode = 6,
                   .message = QStringLiteral("the calculator's ROM differs from {dir}/ti92.rom: "
                                             "first at byte offset 5000 (0x1388); 1 of 149797 "
                                             "blocks differ."),
                   .noWorkFile = true,
                   .prepare = imageToVerify(oneByteOff)};
        // Descriptors, pipes and names around the dump.
        QTest::newRow("stdout and stderr closed")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .imageWritten = true,
                   .shell = QStringLiteral("exec \"$0\" \"$@\" >&- 2>&-")};
        // The order of the redirections matters: stderr first takes over the pipe, then stdout
        // goes to /dev/null, so head reads the progress alone. Once head has its three lines it
        // quits, and later progress meets a closed pipe. PIPESTATUS, a bash array, gives the exit
        // code of the program instead of that of head.
        QTest::newRow("progress to a reader that quits after three lines")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .imageWritten = true,
                   .shell = QStringLiteral("\"$0\" \"$@\" 2>&1 >/dev/null | head -n 3 >/dev/null; "
                                           "exit \"${PIPESTATUS[0]}\"")};
        // Here stdout is the pipe, and true ends without reading it, so the report meets a reader
        // that is gone. The dump must still count as done and keep exit code 0.
        QTest::newRow("the report to a reader that has quit")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .imageWritten = true,
                   .shell = QStringLiteral("\"$0\" \"$@\" | true; exit \"${PIPESTATUS[0]}\"")};
        // The name is the same but the file is not. The clean-up must notice this and leave the
        // other program's file in place, which the meddled entry checks by its contents.
        QTest::newRow("work file replaced by another program's file during the transfer")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully.\nThe image is "
                                             "complete, but its work file {dir}/ti92.tmp was "
                                             "replaced by another file meanwhile, which was "
                                             "left alone"),
                   .imageWritten = true,
                   .meddleAfter = 100,
                   .meddle =
                       [](const QString& work) {
                           // Removing the file first makes the next write create a new one under
                           // the old name, instead of changing the contents of the file the dump
                           // is using.
                           QFile::remove(work);
                           TestFiles::write(work, "another program's file");
                       },
                   .meddled = {{QStringLiteral("ti92.tmp"), "another program's file"}}};
        // The blocks survive but the image has no folder to go to. The row therefore expects exit
        // code 5 and a message that names the work file where it now lies, with the command that
        // makes the image from it.
        QTest::newRow("target's folder moved away during the transfer") << Row{
            .calculator = calculator(kFull),
            .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms/ti92.rom"),
            .exitCode = 5,
            .message = QStringLiteral(
                "Error ! The image {dir}/roms/ti92.rom could not be written: No such file "
                "or directory\nThe work file {dir}/moved/ti92.tmp holds every block. Once "
                "the image's folder is back, or with another --output, this makes the "
                "image without another dump:\nbrevin-cli --from-work "
                "\"{dir}/moved/ti92.tmp\" --size 1 --output \"{dir}/roms/ti92.rom\""),
            .meddleAfter = 300,
            .meddle =
                [](const QString& work) {
                    // The path leads from the work file to its folder roms and then one level up,
                    // because a folder is renamed from its parent.
                    QDir folder = QFileInfo(work).dir();
                    folder.cdUp();
                    folder.rename(QStringLiteral("roms"), QStringLiteral("moved"));
                },
            .prepare =
                [](const QDir& dir, Leftovers& left) {
                    // The folder has to exist before the program starts, or the target would be
                    // refused at once and nothing would be transferred.
                    dir.mkdir(QStringLiteral("roms"));
                    // The expectations are about the end of the run, when the folder carries its
                    // new name, so both paths start with moved.
                    left.target = QStringLiteral("moved/ti92.rom");
                    left.work = QStringLiteral("moved/ti92.tmp");
                    // No image from before the dump is expected in this folder.
                    left.earlier.reset();
                }};
    }

    // Runs once for each row. The checks are in runCliFaultRow(), so a new fault usually needs a
    // row above and no code here.
    void matrix()
    {
        QFETCH(Row, row);
        runCliFaultRow(row);
    }
};

// Guiless gives the test a QCoreApplication, so it needs no display. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFaultsCliWholeDumps)
#include "test_faults_cli_whole_dumps.moc"
