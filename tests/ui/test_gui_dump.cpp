// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/EngineText.h"
#include "dump/ProgressTexts.h"
#include "engine/DumpTexts.h"
#include "simulator/CalculatorSimulator.h"
#include "support/DesktopBus.h"
#include "support/MainWindowChoices.h"
#include "support/NothingLost.h"
#include "support/ScriptedPrompts.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"
#include "ui/EndBox.h"
#include "ui/Form2.h"
#include "ui/GivenChoices.h"
#include "ui/GuiOptions.h"
#include "ui/GuiProgram.h"
#include "ui/ProgressBar.h"
#include "ui/WidgetPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>

namespace {

// Drives the whole windowed program, mostly against a simulated calculator on a pseudo-terminal,
// and checks the files, boxes, port and quit code it leaves. A typical test starts the simulator,
// makes the choices on the main window, sets up timers and clicks Command1. That click returns
// once the dump has ended, so the timers act from inside it and the checks follow it. Gui bundles
// the program with scripted answers and a temporary folder, OverFull watches the dump's state, and
// UrlRecorder catches opened links. Answers have to be scripted before the click that asks for
// them.
class UrlRecorder final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot
    // named open that takes one QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// The windowed program with scripted boxes, its choices made by mouse.
struct Gui
{
    // The order of the members matters: they are destroyed from last to first, so the program goes
    // before the prompts and the quit code it refers to, and the folder is removed last.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // Stays -1 until the program reports its end, so a test that expects 0 also proves that the
    // end was reported.
    int quitCode = -1;
    GuiProgram program{prompts, [this](int code) { quitCode = code; }};
    QString target = dir.filePath(QStringLiteral("ti92.rom"));
    QString work = dir.filePath(QStringLiteral("ti92.tmp"));

    // Makes the three choices a dump needs: port, size and target. sizeRow is the row in the size
    // list, 0 for 1 MB and 1 for 2 MB. The file is scripted first because the click on the target
    // field asks for it at once.
    void choose(const QString& device, int sizeRow = 0)
    {
        prompts.setNextFile(target);
        chooseOnMainWindow(program.form1(), device, sizeRow);
    }
};

// Tells whether the dump's position ever stood beyond its whole, as the bar would show it.
class OverFull final : public DumpStateView
{
public:
    // Registers itself for as long as it lives, so it must be declared after the owner of the
    // state and thus destroyed before it.
    explicit OverFull(DumpState& state) : m_state(state) { m_state.addView(*this); }
    ~OverFull() override { m_state.removeView(*this); }
    bool seen = false;
    float largestWhole = 0;

private:
    void changed() override
    {
        // Once set, seen stays set, so a position that is too large for a single change is still
        // caught. Position equal to size is allowed, as that is a full bar.
        seen = seen || m_state.position() > m_state.imageSize();
        largestWhole = std::max(largestWhole, m_state.imageSize());
    }
    DumpState& m_state;
};

} // namespace

class TestGuiDump final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Neither bus can be reached here: the dumps below show that the windows need none.
    void initTestCase() { useNoBus(); }

    void clickingTheTargetFieldOpensTheWorkFileBesideIt()
    {
        Gui gui;
        // The port plays no part here: choosing the target is enough to open the work file, named
        // like the target but ending in .tmp.
        gui.choose(QStringLiteral("/dev/null"));
        QCOMPARE(gui.program.form1().Text1->text(), gui.target);
        QVERIFY(gui.program.files().isOpen(FileRole::Work));
        QVERIFY(TestFiles::exists(gui.work));
    }

    // The work file that blocks go to and that is deleted at the end is always the one
    // the stored name says: a later choice that opened none leaves Start refusing.
    void aLaterChoiceWithoutItsWorkFileIsRefusedAtStart_data()
    {
        QTest::addColumn<bool>("lookUpFails");
        QTest::newRow("Cancel on the replace question, then the dialog") << false;
        QTest::newRow("the look-up fails") << true;
    }

    void aLaterChoiceWithoutItsWorkFileIsRefusedAtStart()
    {
        QFETCH(bool, lookUpFails);
        Gui gui;
        const QString kept = gui.dir.filePath(QStringLiteral("kept.rom"));
        const QString keptWork = gui.dir.filePath(QStringLiteral("kept.tmp"));
        if (lookUpFails)
            QVERIFY(QFile::link(keptWork, keptWork)); // a loop: looking it up fails
        else
            TestFiles::write(keptWork, "kept");
        // The first choice succeeds and opens ti92.tmp. The second choice, below, then fails to
        // open kept.tmp, and the first file must not be used in its place.
        gui.choose(gui.dir.filePath(QStringLiteral("no-such-port")));
        QVERIFY(gui.program.files().isOpen(FileRole::Work));

        gui.prompts.setNextFile(kept);
        if (!lookUpFails) {
            // Since kept.tmp exists, the program asks whether to replace it. Cancel leads back to
            // the file dialog, and the empty file name stands for cancelling that as well.
            gui.prompts.setNextAnswer(Answer::Cancel);
            gui.prompts.setNextFile(std::nullopt);
        }
        Form1& form = gui.program.form1();
        QTest::mouseClick(form.Text1, Qt::LeftButton);
        // The field already shows the new name although its work file was not opened; this is the
        // mismatch that Start has to notice.
        QCOMPARE(form.Text1->text(), kept);
        QTest::mouseClick(form.Command1, Qt::LeftButton);

        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Refused);
        // The port does not exist either, yet the box must be the one about the target.
        QVERIFY2(gui.prompts.lastBoxText().startsWith(QStringLiteral("Choose a target file.")),
                 qPrintable(gui.prompts.lastBoxText()));
        // Neither work file may be touched by the refused start: the first is still empty, and the
        // one that was there before keeps its content.
        QCOMPARE(TestFiles::read(gui.work), QByteArray());
        if (!lookUpFails)
            QCOMPARE(TestFiles::read(keptWork), QByteArray("kept"));
    }

    void aWholeDumpWithJunkAndCorruptedBlocks()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        options.delivery = Delivery::Apart; // the reply, the junk and the block written apart
        options.junkBeforeHeaders = 2;
        // The image takes 149797 blocks of 7 bytes, the last one partly filled. Starting at 500 in
        // steps of 1500 spoils 100 of them, the last being 149000, so errors are spread over the
        // whole transfer.
        for (int block = 500; block < 149797; block += 1500)
            options.corruptInTransit.insert(block);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath());
        // Written after the choice, so the target's name is already taken when the dump finishes
        // and the image has to replace what is there.
        TestFiles::write(gui.target, "an earlier file of that name");
        // What the progress window shows a few ticks into the transfer.
        QStringList shown;
        // Runs inside the click on Command1 below, while the dump is handling events. The texts
        // are stored and checked later, when the dump is over.
        QTimer::singleShot(3500, [&] {
            const Form2& form = gui.program.form2();
            shown = {form.Label1->text(), form.Label2->text(), form.Label5->text(),
                     form.Label4->text()};
        });

        // A dump takes seconds; one that paces itself wrongly takes many minutes.
        bool stalled = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ending the program makes the click return, so a stalled dump is reported with its number
        // of blocks instead of hanging the test run.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            stalled = true;
            gui.program.programEnd().end();
        });
        watchdog.start(std::chrono::seconds(120));

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QVERIFY2(
            !stalled,
            qPrintable(QStringLiteral("stopped after %1 blocks").arg(calculator.acceptedBlocks())));
        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QCOMPARE(gui.prompts.boxes().last().title, QStringLiteral("Done !"));
        QCOMPARE(gui.prompts.boxes().last().style, MessageStyle::Plain);
        // Below it, what was made: where, how big, and its fingerprint.
        const QString told = gui.prompts.boxes().last().informative;
        for (const QString& said :
             {QStringLiteral("The image is ") + gui.target,
              QStringLiteral("Size: %1 bytes").arg(QLocale().toString(1048576)),
              QStringLiteral("SHA-256: ") +
                  QString::fromLatin1(
                      QCryptographicHash::hash(options.image, QCryptographicHash::Sha256).toHex()),
              QStringLiteral("<a href=\"%1\">Show in Folder</a>")
                  .arg(QUrl::fromLocalFile(gui.target).toString())})
            QVERIFY2(told.contains(said), qPrintable(told));
        QCOMPARE(gui.quitCode, 0);
        QVERIFY(TestFiles::read(gui.target) == options.image);
        // The target is the one file left, so the work file is gone after a successful dump.
        QCOMPARE(QDir(gui.dir.path()).entryList(QDir::Files), QStringList{"ti92.rom"});
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QStringLiteral("Connected..."));
        // The position must have moved off 0 by the time of the snapshot, and the whole must be
        // the chosen 1 MB.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[1-9][0-9]*/1048576$")).match(shown[1]).hasMatch(),
            qPrintable(shown[1]));
        QVERIFY2(shown[2].contains(QStringLiteral(":0")), qPrintable(shown[2]));
        QVERIFY2(QRegularExpression(QStringLiteral("^Time to go : .*[0-9]:[0-5][0-9]"))
                     .match(shown[3])
                     .hasMatch(),
                 qPrintable(shown[3]));
        // Behind the box the progress window shows the end, and its clock stands still.
        Form2& progress = gui.program.form2();
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.Label1->text(), QStringLiteral("Brevin done successfully."));
        QCOMPARE(progress.ProgressBar1->Value(), 1048576.0f);
        QCOMPARE(progress.Label2->text(), QStringLiteral("1048576/1048576"));
        // Built from the program's own caption and time format, so the check does not depend on
        // the locale the test runs in. What it pins is that zero seconds are left.
        QCOMPARE(progress.Label4->text(),
                 fromEngine(DumpTexts::timeToGoCaption()) +
                     ProgressTexts::timeText(*ProgressTexts::split(0), QLocale()));
        QVERIFY(!progress.Timer1->isActive());
        QVERIFY(!gui.program.port().portOpen());
    }

    // The calculator's ROM decides the image, whichever size was chosen; the bar shows
    // the new whole and never more than all of it.
    void theCalculatorsRomDecidesTheSize_data()
    {
        QTest::addColumn<qint64>("romBytes");
        QTest::addColumn<int>("sizeRow");
        QTest::addColumn<QString>("note");
        // The whole has to grow in this row and shrink in the next. The notes are compared word
        // for word, so a change to the program's wording has to be made here too.
        QTest::newRow("1 MB chosen, a 2 MB calculator")
            << qint64(2097152) << 0
            << "The calculator sends more than 1 MB: its ROM is 2 MB (ROM v2.x), so the image is "
               "2 MB, not the 1 MB chosen.";
        QTest::newRow("2 MB chosen, a 1 MB calculator that falls silent")
            << qint64(1048576) << 1
            << "The calculator stopped after 1 MB: its ROM is 1 MB (ROM v1.x), so the image is "
               "1 MB, not the 2 MB chosen.";
    }

    void theCalculatorsRomDecidesTheSize()
    {
        QFETCH(qint64, romBytes);
        QFETCH(int, sizeRow);
        QFETCH(QString, note);
        SimulatorOptions options;
        options.image = makeTestImage(romBytes);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath(), sizeRow);
        // Sees each change the state reports to its views, while the timer below samples the bar
        // itself every 20 ms; together they cover both the numbers and what is drawn from them.
        const OverFull overFull(gui.program.dumpState());
        float barMost = 0;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] {
            const ProgressBar& bar = *gui.program.form2().ProgressBar1;
            barMost = std::max(barMost, bar.Value() / bar.Max());
        });
        sample.start(20);

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Succeeded);
        QCOMPARE(gui.program.lastDump().romNote, note);
        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        const QString details = gui.prompts.boxes().last().informative;
        QVERIFY2(
            details.contains(QStringLiteral("Size: %1 bytes").arg(QLocale().toString(romBytes))),
            qPrintable(details));
        // The details are HTML, so the plain note has to be escaped before it can be found in
        // them.
        QVERIFY2(details.contains(note.toHtmlEscaped()), qPrintable(details));
        QVERIFY(TestFiles::read(gui.target) == options.image);
        QVERIFY(!overFull.seen);
        QVERIFY2(barMost <= 1.0f, qPrintable(QString::number(barMost)));
        // The largest whole is the bigger of the chosen size and the real one. With row 0 and a 2
        // MB ROM it is max(2097152, 0); with row 1 and a 1 MB ROM it is max(1048576, 2097152), as
        // the bar starts at 2 MB before it shrinks.
        QCOMPARE(overFull.largestWhole, float(std::max<qint64>(romBytes, 2097152 * sizeRow)));
        QCOMPARE(gui.quitCode, 0);
    }

    // An hour's transfer is not lost to one click: while blocks flow a close asks, and
    // the dump runs on under the question, since the calculator waits for each checksum.
    void aCloseDuringTheTransferAsksFirst_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<bool>("stop");
        QTest::newRow("progress window, keep dumping") << false << false;
        QTest::newRow("main window, keep dumping") << true << false;
        QTest::newRow("progress window, stop") << false << true;
    }

    void aCloseDuringTheTransferAsksFirst()
    {
        QFETCH(bool, mainWindow);
        QFETCH(bool, stop);
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath());
        QWidget* closed =
            mainWindow ? static_cast<QWidget*>(&gui.program.form1()) : &gui.program.form2();

        // A QPointer turns null when the box is deleted, so the later callback can tell whether
        // there is still a question to answer.
        QPointer<QMessageBox> question;
        bool stillShown = false;
        bool asked = false;
        int acceptedWhenAsked = 0;
        int acceptedWhenAnswered = 0;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Waits until blocks are flowing: 2000 of 149797 is early enough that the dump cannot
            // finish before the question is answered.
            if (calculator.acceptedBlocks() < 2000)
                return;
            // Stopped before the close, or the next timeout would close the window a second time
            // while the question is open.
            watch.stop();
            // The close is refused and returns at once with the question still open, which is why
            // the window's visibility and the question can be read right after it.
            closed->close();
            stillShown = closed->isVisible();
            question = gui.program.stopQuestion().openQuestion();
            asked = question != nullptr;
            acceptedWhenAsked = calculator.acceptedBlocks();
            // Leaves the question open for 300 ms. The number of blocks accepted before and after
            // shows whether the dump went on underneath it.
            QTimer::singleShot(300, [&] {
                acceptedWhenAnswered = calculator.acceptedBlocks();
                if (!question)
                    return;
                const QString answer =
                    stop ? QStringLiteral("Stop the Dump") : QStringLiteral("Keep Dumping");
                for (QAbstractButton* button : question->buttons())
                    if (button->text() == answer)
                        button->click();
            });
        });
        watch.start();

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QVERIFY(asked);
        QVERIFY(stillShown);
        QVERIFY2(acceptedWhenAnswered > acceptedWhenAsked,
                 qPrintable(QStringLiteral("%1 blocks when asked, %2 when answered")
                                .arg(acceptedWhenAsked)
                                .arg(acceptedWhenAnswered)));
        QCOMPARE(gui.quitCode, 0);
        QVERIFY(!gui.program.port().portOpen());
        if (stop) {
            // Stopping leaves the work file with what has arrived and makes no target, and since
            // the user asked for it no box is shown. The quit code is 0 either way.
            QCOMPARE(gui.program.lastDump().end, DumpResult::End::Interrupted);
            QVERIFY(gui.prompts.boxes().isEmpty());
            QVERIFY(TestFiles::exists(gui.work));
            QVERIFY(!TestFiles::exists(gui.target));
        } else {
            QCOMPARE(gui.program.lastDump().end, DumpResult::End::Succeeded);
            QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
            QVERIFY(TestFiles::read(gui.target) == options.image);
        }
        QVERIFY(!gui.program.stopQuestion().openQuestion());
    }

    // A logout sends SIGTERM, a closed terminal SIGHUP: the window stops in order, as a
    // closed window does, with every accepted block in the work file.
    void aSignalStopsTheDumpInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void aSignalStopsTheDumpInOrder()
    {
        QFETCH(int, signal);
        SimulatorOptions options;
        // 4000 full blocks, a short image because the dump is stopped after a few hundred.
        options.image = makeTestImage(7 * 4000);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath());
        QString error;
        // Has to be kept in a variable until the dump is over. With no handler in place, the
        // default action of either signal would kill the test process.
        const auto watched = gui.program.watchStopSignals(error);
        QVERIFY2(watched, qPrintable(error));
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (calculator.acceptedBlocks() < 300)
                return;
            watch.stop();
            ::raise(signal);
        });
        // Polls every millisecond so that the signal arrives soon after block 300, well before the
        // 4000th.
        watch.start(1);

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        // Both signals give 130, whereas a window closed by the user gives 0.
        QCOMPARE(gui.quitCode, 130);
        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Interrupted);
        QVERIFY(gui.prompts.boxes().isEmpty());
        QVERIFY(!gui.program.port().portOpen());
        QVERIFY(!gui.program.files().isOpen(FileRole::Work));
        // Compares the folder with the image and the number of blocks the simulator saw accepted.
        // It gives back a list of complaints, and the count is read after the dump has ended, when
        // it no longer changes.
        const QStringList lost = nothingLost({.folder = gui.dir.path(),
                                              .target = QStringLiteral("ti92.rom"),
                                              .work = QStringLiteral("ti92.tmp"),
                                              .image = options.image,
                                              .accepted = calculator.acceptedBlocks(),
                                              .kept = Kept::LastInFlight});
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    }

    // brevin --port PTY --size 1 --output FILE: a newcomer presses "Do the Brevin" only.
    void theCommandLineChoicesDumpFromAPseudoTerminal()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("ti92.rom"));
        const GuiCommand command = readGuiCommandLine(
            {QStringLiteral("brevin"), QStringLiteral("--port"), calculator.ptyPath(),
             QStringLiteral("--size"), QStringLiteral("1"), QStringLiteral("--output"), target});
        QCOMPARE(command.action, GuiCommand::Action::Run);
        ScriptedPrompts boxes;
        // Stands between the program and the boxes and answers the file dialog with the target
        // from the command line, so no file has to be scripted in boxes.
        GivenTargetPrompts prompts(boxes, command.target);
        int quitCode = -1;
        GuiProgram program(prompts, [&](int code) { quitCode = code; });
        Form1& form = program.form1();
        form.show();
        // Comes after the prompts and the form exist, since it makes the choices on the form and
        // setting the target goes through the prompts.
        makeGivenChoices(form, command);
        // Opening the list looks the ports up again; the given one stays chosen.
        form.cboPort->showPopup();
        form.cboPort->hidePopup();
        QCOMPARE(form.cboPort->currentText(), calculator.ptyPath());
        QCOMPARE(form.Text1->text(), target);

        QTest::mouseClick(form.Command1, Qt::LeftButton);

        QCOMPARE(boxes.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QCOMPARE(quitCode, 0);
        QVERIFY(TestFiles::read(target) == options.image);
    }

    // A work file made for a target and never written to does not outlive the program,
    // whichever way the target was given.
    void noWorkFileIsLeftWhenTheWindowClosesWithoutADump_data()
    {
        QTest::addColumn<bool>("givenOnTheCommandLine");
        QTest::newRow("chosen in the target field") << false;
        QTest::newRow("given with --output") << true;
    }

    void noWorkFileIsLeftWhenTheWindowClosesWithoutADump()
    {
        QFETCH(bool, givenOnTheCommandLine);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("ti92.rom"));
        {
            ScriptedPrompts boxes;
            const GuiCommand command = readGuiCommandLine(
                givenOnTheCommandLine
                    ? QStringList{QStringLiteral("brevin"), QStringLiteral("--output"), target}
                    : QStringList{QStringLiteral("brevin")});
            // Without --output the command carries no target, so the file dialog is passed on to
            // boxes, which is scripted below.
            GivenTargetPrompts prompts(boxes, command.target);
            GuiProgram program(prompts, [](int) {});
            Form1& form = program.form1();
            form.show();
            makeGivenChoices(form, command);
            if (!givenOnTheCommandLine) {
                boxes.setNextFile(target);
                QTest::mouseClick(form.Text1, Qt::LeftButton);
            }
            // Without this check the test would also pass if no work file had ever been made.
            QVERIFY(TestFiles::exists(dir.filePath(QStringLiteral("ti92.tmp"))));
            form.close();
            QVERIFY(program.programEnd().hasEnded());
        }
        // The inner block has destroyed the program by now, so its clean-up is complete. Hidden
        // files are listed as well, so a leftover with a dot name would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The port, the size and the folder of a successful dump are offered at the next
    // start; a port that is gone is not.
    void theLastDumpsChoicesAreOfferedNextTime_data()
    {
        QTest::addColumn<bool>("portStillThere");
        QTest::newRow("the port is still there") << true;
        QTest::newRow("the port is gone") << false;
    }

    void theLastDumpsChoicesAreOfferedNextTime()
    {
        QFETCH(bool, portStillThere);
        QTemporaryDir config;
        // The settings live in a folder of their own, so the test neither reads nor changes those
        // of the user. Both programs below are given the same path, which is all they share.
        const QString settings = config.filePath(QStringLiteral("brevin/brevin.conf"));
        SimulatorOptions options;
        options.image = makeTestImage(2097152);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        const QString device = calculator.ptyPath();
        QTemporaryDir dir;
        {
            ScriptedPrompts prompts;
            GuiProgram program(
                prompts, [](int) {}, {}, {}, settings);
            program.offerRememberedChoices(); // nothing yet
            QCOMPARE(program.form1().sizeChoice(), SizeChoice::None);
            prompts.setNextFile(dir.filePath(QStringLiteral("first.rom")));
            // Row 1 is the 2 MB size, matching the image, so the remembered size is not changed by
            // what the calculator sends.
            chooseOnMainWindow(program.form1(), device, 1);
            QTest::mouseClick(program.form1().Command1, Qt::LeftButton);
            // The choices are remembered from a successful dump, so the second half means nothing
            // unless this one succeeded.
            QCOMPARE(program.lastDump().end, DumpResult::End::Succeeded);
        }

        ScriptedPrompts prompts;
        GuiProgram program(
            prompts, [](int) {}, {}, {}, settings);
        Form1& form = program.form1();
        // The simulator is still running in both rows; "gone" means that the port box is not given
        // a source that names its device. The source has to be in place before the remembered
        // choices are offered, as they are matched against it.
        if (portStillThere)
            form.cboPort->setPortSource([device] { return QList<PortFacts>{{device}}; });
        form.show();
        program.offerRememberedChoices();

        QVERIFY(form.portChoice() == (portStillThere ? PortChoice::device(device) : PortChoice()));
        QCOMPARE(form.sizeChoice(), SizeChoice::RomV2);
        QVERIFY(form.targetName().isEmpty()); // the target itself is chosen anew
        QTest::mouseClick(form.Text1, Qt::LeftButton);
        // The dialog proposes the folder of the last dump with the default name: first.rom was
        // saved there, yet ti92.rom is offered.
        QCOMPARE(prompts.dialogs().first().fileName, dir.filePath(QStringLiteral("ti92.rom")));
    }

    // No file manager to ask here: the link opens the image's folder instead.
    void theEndBoxLinkOpensTheImagesFolder()
    {
        QTemporaryDir dir;
        DumpResult result;
        result.image = dir.filePath(QStringLiteral("ti92.rom"));
        TestFiles::write(result.image, "image");
        UrlRecorder opened;
        // Takes over the file scheme for the whole process, so the link reaches the recorder and
        // no other program is started.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        QString link;
        // messageBox() below blocks until it is answered, so this is queued beforehand and runs in
        // the box's own event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().contains(QStringLiteral("<a href")))
                    continue;
                link = label->text();
                // From the keyboard: Tab reaches the link, Enter follows it.
                label->setFocus(Qt::TabFocusReason);
                QTest::keyClick(label, Qt::Key_Tab);
                QTest::keyClick(label, Qt::Key_Return);
            }
            // Keeps handling events until the address has arrived; pressing OK earlier could close
            // the box before the link was followed.
            QTRY_VERIFY(!opened.urls.isEmpty());
            box->button(QMessageBox::Ok)->click();
        });
        WidgetPrompts boxes;
        const Answer answer = boxes.messageBox(SystemText::done(), MessageStyle::Plain,
                                               SystemText::doneTitle(), endBoxDetails(result));
        // The recorder is a local object, so the handler must be removed before it goes out of
        // scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QCOMPARE(answer, Answer::Ok);
        QVERIFY2(link.contains(
                     QStringLiteral("SHA-256: ") +
                     QString::fromLatin1(
                         QCryptographicHash::hash("image", QCryptographicHash::Sha256).toHex())),
                 qPrintable(link));
        // One address, and it is the folder's: the link itself names the image, but without a file
        // manager to select it the folder is opened.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    void closingTheProgressWindowWhileWaitingEndsTheProgram()
    {
        Terminal far; // a calculator that never sends
        QVERIFY(far.isValid());
        Gui gui;
        gui.choose(far.path());
        // After 300 ms the port is open but no block has come, so the dump is still waiting. Here
        // the close takes effect at once, with no question to answer, unlike a close while blocks
        // flow.
        QTimer::singleShot(300, [&] {
            QVERIFY(gui.program.port().portOpen());
            gui.program.form2().close();
        });

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QCOMPARE(gui.quitCode, 0);
        QVERIFY(gui.prompts.boxes().isEmpty());
        QVERIFY(!gui.program.port().portOpen());
        QVERIFY(!gui.program.files().isOpen(FileRole::Work));
        QVERIFY(TestFiles::exists(gui.work)); // closed, not deleted
    }
};

QTEST_MAIN(TestGuiDump)
#include "test_gui_dump.moc"
