// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"
#include "support/DesktopBus.h"
#include "support/MainWindowChoices.h"
#include "support/NothingLost.h"
#include "support/ScriptedPrompts.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"
#include "ui/Form2.h"
#include "ui/GivenChoices.h"
#include "ui/GuiOptions.h"
#include "ui/GuiProgram.h"
#include "ui/ProgressBar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {

// The windowed program with scripted boxes, its choices made by mouse.
struct Gui
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    int quitCode = -1;
    GuiProgram program{prompts, [this](int code) { quitCode = code; }};
    QString target = dir.filePath(QStringLiteral("ti92.rom"));
    QString work = dir.filePath(QStringLiteral("ti92.tmp"));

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
    explicit OverFull(DumpState& state) : m_state(state) { m_state.addView(*this); }
    ~OverFull() override { m_state.removeView(*this); }
    bool seen = false;
    float largestWhole = 0;

private:
    void changed() override
    {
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
        gui.choose(QStringLiteral("/dev/null"));
        QCOMPARE(gui.program.form1().Text1->text(), gui.target);
        QVERIFY(gui.program.files().isOpen(1));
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
        gui.choose(gui.dir.filePath(QStringLiteral("no-such-port")));
        QVERIFY(gui.program.files().isOpen(1));

        gui.prompts.setNextFile(kept);
        if (!lookUpFails) {
            gui.prompts.setNextAnswer(Answer::Cancel);
            gui.prompts.setNextFile(std::nullopt);
        }
        Form1& form = gui.program.form1();
        QTest::mouseClick(form.Text1, Qt::LeftButton);
        QCOMPARE(form.Text1->text(), kept);
        QTest::mouseClick(form.Command1, Qt::LeftButton);

        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Refused);
        QVERIFY2(gui.prompts.lastBoxText().startsWith(QStringLiteral("Choose a target file.")),
                 qPrintable(gui.prompts.lastBoxText()));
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
        for (int block = 500; block < 149797; block += 1500)
            options.corruptInTransit.insert(block);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath());
        TestFiles::write(gui.target, "an earlier file of that name");
        // What the progress window shows a few ticks into the transfer.
        QStringList shown;
        QTimer::singleShot(3500, [&] {
            const Form2& form = gui.program.form2();
            shown = {form.Label1->text(), form.Label2->text(), form.Label5->text(),
                     form.Label4->text()};
        });

        // A dump takes seconds; one that paces itself wrongly takes many minutes.
        bool stalled = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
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
        QCOMPARE(gui.quitCode, 0);
        QVERIFY(TestFiles::read(gui.target) == options.image);
        QCOMPARE(QDir(gui.dir.path()).entryList(QDir::Files), QStringList{"ti92.rom"});
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QStringLiteral("Connected..."));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[1-9][0-9]*/1048576$")).match(shown[1]).hasMatch(),
            qPrintable(shown[1]));
        QVERIFY2(shown[2].contains(QStringLiteral(":0")), qPrintable(shown[2]));
        QVERIFY2(QRegularExpression(QStringLiteral("^Time to go : .*[0-9]:[0-5][0-9]"))
                     .match(shown[3])
                     .hasMatch(),
                 qPrintable(shown[3]));
        Form2& progress = gui.program.form2();
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.Label1->text(), QStringLiteral("Converting..."));
        QCOMPARE(progress.ProgressBar1->Value(), 1048576.0f);
        QVERIFY(progress.Timer1->isActive());
        QVERIFY(!gui.program.MSComm1().portOpen());
    }

    // The calculator's ROM decides the image, whichever size was chosen; the bar shows
    // the new whole and never more than all of it.
    void theCalculatorsRomDecidesTheSize_data()
    {
        QTest::addColumn<qint64>("romBytes");
        QTest::addColumn<int>("sizeRow");
        QTest::addColumn<QString>("note");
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
        QVERIFY(TestFiles::read(gui.target) == options.image);
        QVERIFY(!overFull.seen);
        QVERIFY2(barMost <= 1.0f, qPrintable(QString::number(barMost)));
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

        QPointer<QMessageBox> question;
        bool stillShown = false;
        bool asked = false;
        int acceptedWhenAsked = 0;
        int acceptedWhenAnswered = 0;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (calculator.acceptedBlocks() < 2000)
                return;
            watch.stop();
            closed->close();
            stillShown = closed->isVisible();
            question = gui.program.stopQuestion().openQuestion();
            asked = question != nullptr;
            acceptedWhenAsked = calculator.acceptedBlocks();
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
        QVERIFY(!gui.program.MSComm1().portOpen());
        if (stop) {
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
        options.image = makeTestImage(7 * 4000);
        CalculatorSimulator calculator(options);
        QVERIFY(calculator.start());
        Gui gui;
        gui.choose(calculator.ptyPath());
        QString error;
        const auto watched = gui.program.watchStopSignals(error);
        QVERIFY2(watched, qPrintable(error));
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (calculator.acceptedBlocks() < 300)
                return;
            watch.stop();
            ::raise(signal);
        });
        watch.start(1);

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QCOMPARE(gui.quitCode, 130);
        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Interrupted);
        QVERIFY(gui.prompts.boxes().isEmpty());
        QVERIFY(!gui.program.MSComm1().portOpen());
        QVERIFY(!gui.program.files().isOpen(1));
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
        GivenTargetPrompts prompts(boxes, command.target);
        int quitCode = -1;
        GuiProgram program(prompts, [&](int code) { quitCode = code; });
        Form1& form = program.form1();
        form.show();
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

    void closingTheProgressWindowWhileWaitingEndsTheProgram()
    {
        Terminal far; // a calculator that never sends
        QVERIFY(far.isValid());
        Gui gui;
        gui.choose(far.path());
        QTimer::singleShot(300, [&] {
            QVERIFY(gui.program.MSComm1().portOpen());
            gui.program.form2().close();
        });

        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);

        QCOMPARE(gui.quitCode, 0);
        QVERIFY(gui.prompts.boxes().isEmpty());
        QVERIFY(!gui.program.MSComm1().portOpen());
        QVERIFY(!gui.program.files().isOpen(1));
        QVERIFY(TestFiles::exists(gui.work)); // closed, not deleted
    }
};

QTEST_MAIN(TestGuiDump)
#include "test_gui_dump.moc"
