// SPDX-License-Identifier: GPL-3.0-or-later
// A dump seen from the desktop: the machine kept awake, progress on the task-bar entry,
// the news at the end. The desktop's services are recording stand-ins on a private
// dbus-daemon; the windows are the real ones on the offscreen platform.

#include "simulator/CalculatorSimulator.h"
#include "support/DesktopBus.h"
#include "support/MainWindowChoices.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "ui/EndBox.h"
#include "ui/Form2.h"
#include "ui/GuiProgram.h"
#include "ui/WidgetPrompts.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

struct Gui
{
    explicit Gui(DesktopPresence::Settings desktop = {}, DumpTimings link = {})
        : program(
              prompts, [this](int code) { quitCode = code; }, link, desktop)
    {
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    int quitCode = -1;
    GuiProgram program;
    QString target = dir.filePath(QStringLiteral("ti92.rom"));

    void choose(const QString& device)
    {
        prompts.setNextFile(target);
        chooseOnMainWindow(program.form1(), device, 0);
    }
};

// Where the person looks meanwhile: at brevin's main window, or at another program.
enum class LookingAt { Brevin, Elsewhere };

double progressOf(const QString& record)
{
    static const QRegularExpression value(QStringLiteral("progress=([0-9.e-]+)"));
    return value.match(record).captured(1).toDouble();
}

} // namespace

class TestDesktopPresence final : public QObject
{
    Q_OBJECT

    DesktopBus m_bus;

    // Runs a 1 MB dump to its end; what the services had recorded once 2000 blocks were in.
    // atMidway runs then too.
    QStringList dump(Gui& gui, const SimulatorOptions& options, LookingAt lookingAt,
                     const std::function<void()>& atMidway = {})
    {
        CalculatorSimulator calculator(options);
        if (!calculator.start())
            return {QStringLiteral("no simulator")};
        gui.choose(calculator.ptyPath());
        QWidget elsewhere;
        if (lookingAt == LookingAt::Elsewhere) {
            elsewhere.show();
            elsewhere.activateWindow();
        } else {
            gui.program.form1().activateWindow();
        }
        QStringList midway;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (calculator.acceptedBlocks() < 2000)
                return;
            watch.stop();
            // Replies travel through the daemon: give them a moment.
            m_bus.waitFor(QStringLiteral("-inhibit"), std::chrono::seconds(2));
            midway = m_bus.records();
            if (atMidway)
                atMidway();
            if (lookingAt == LookingAt::Elsewhere) {
                elsewhere.activateWindow();
                // The switch is the window system's to carry out; the dump may end before
                // it would otherwise come through.
                QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            }
        });
        watch.start();
        QTest::mouseClick(gui.program.form1().Command1, Qt::LeftButton);
        return midway;
    }

    bool launcherCleared() const
    {
        const QStringList launcher = m_bus.recordsStartingWith(QStringLiteral("launcher "));
        return !launcher.isEmpty() && launcher.last().endsWith(QStringLiteral("visible=false"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_bus.use();
    }

    void init() { QVERIFY(m_bus.restartServices(DesktopBus::Portal::Present)); }

    // The portal where the desktop has one, logind otherwise; held from the first block
    // to the end, and the end told once, with the image's place and the time it took.
    void aDumpInTheBackground_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::newRow("through the portal") << true;
        QTest::newRow("through logind") << false;
    }

    void aDumpInTheBackground()
    {
        QFETCH(bool, portal);
        if (!portal)
            QVERIFY(m_bus.restartServices(DesktopBus::Portal::Absent));
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        Gui gui;
        const QStringList midway = dump(gui, options, LookingAt::Elsewhere);

        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QVERIFY(TestFiles::read(gui.target) == options.image);
        // Offscreen there is no window name the portal knows.
        const QString held = portal ? QStringLiteral("portal-inhibit flags=12 reason=Copying the "
                                                     "TI-92 ROM window=")
                                    : QStringLiteral("logind-inhibit what=sleep:idle who=brevin "
                                                     "why=Copying the TI-92 ROM mode=block");
        const QString released =
            portal ? QStringLiteral("portal-released") : QStringLiteral("logind-released");
        QVERIFY2(midway.contains(held), qPrintable(midway.join(QLatin1Char('\n'))));
        QVERIFY(!midway.contains(released));
        QVERIFY(m_bus.waitFor(released));
        QCOMPARE(
            m_bus.recordsStartingWith(portal ? QStringLiteral("logind") : QStringLiteral("portal")),
            QStringList());

        // The task bar: rising while blocks flow, cleared at the end. Signals pass
        // through the daemon, so the clearing one may come a moment after the release.
        QTRY_VERIFY_WITH_TIMEOUT(launcherCleared(), 10000);
        const QStringList launcher = m_bus.recordsStartingWith(QStringLiteral("launcher "));
        QVERIFY2(launcher.size() >= 2, qPrintable(launcher.join(QLatin1Char('\n'))));
        for (const QString& record : launcher)
            QVERIFY2(
                record.contains(QStringLiteral("uri=application://invalid.brevin.Brevin.desktop")),
                qPrintable(record));
        for (qsizetype i = 1; i + 1 < launcher.size(); ++i)
            QVERIFY2(progressOf(launcher[i]) > progressOf(launcher[i - 1]),
                     qPrintable(launcher.join(QLatin1Char('\n'))));
        QVERIFY(launcher.first().endsWith(QStringLiteral("visible=true")));
        QVERIFY(launcher.last().endsWith(QStringLiteral("visible=false")));

        QTRY_VERIFY_WITH_TIMEOUT(!m_bus.recordsStartingWith(QStringLiteral("notify ")).isEmpty(),
                                 10000);
        const QStringList notices = m_bus.recordsStartingWith(QStringLiteral("notify "));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(QStringLiteral("summary=TI-92 ROM copied")),
                 qPrintable(notices[0]));
        QVERIFY2(notices[0].contains(QStringLiteral("The image is ") + gui.target),
                 qPrintable(notices[0]));
        QVERIFY2(QRegularExpression(QStringLiteral("Total time 0:00:[0-9][0-9], transfer and "
                                                   "conversion"))
                     .match(notices[0])
                     .hasMatch(),
                 qPrintable(notices[0]));
        QVERIFY(notices[0].contains(QStringLiteral("entry=invalid.brevin.Brevin")));
    }

    void noNewsWhileTheWindowIsLookedAt()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        Gui gui;
        dump(gui, options, LookingAt::Brevin);
        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QVERIFY(m_bus.waitFor(QStringLiteral("portal-released")));
        // A notice would follow the task bar's clearing on the same connection.
        QTRY_VERIFY_WITH_TIMEOUT(launcherCleared(), 10000);
        QTest::qWait(300);
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("notify ")), QStringList());
    }

    // A calculator that goes away mid-dump: the lock goes with the failure, and the
    // failure is told.
    void theLockIsReleasedAfterAFailure()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        options.silenceAfter = 3000;
        DumpTimings link;
        link.blockTimeout = std::chrono::milliseconds(1500);
        Gui gui({}, link);
        const QStringList midway = dump(gui, options, LookingAt::Elsewhere);

        QCOMPARE(gui.program.lastDump().end, DumpResult::End::TransferFailed);
        QVERIFY(midway.contains(
            QStringLiteral("portal-inhibit flags=12 reason=Copying the TI-92 ROM window=")));
        QVERIFY(m_bus.waitFor(QStringLiteral("portal-released")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_bus.recordsStartingWith(QStringLiteral("notify ")).isEmpty(),
                                 10000);
        const QStringList notices = m_bus.recordsStartingWith(QStringLiteral("notify "));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(QStringLiteral("summary=TI-92 ROM dump failed")),
                 qPrintable(notices[0]));
        QVERIFY2(notices[0].contains(QStringLiteral("No block arrived")), qPrintable(notices[0]));
        QTRY_VERIFY_WITH_TIMEOUT(launcherCleared(), 10000);
    }

    // Another program took the work file meanwhile: the image is whole all the same, the
    // box says so as ever, and the notification tells what was left undone.
    void aWorkFileGoneBeforeTheEndIsToldBesideTheSuccess()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        Gui gui;
        const QString workFile = gui.dir.filePath(QStringLiteral("ti92.tmp"));
        dump(gui, options, LookingAt::Elsewhere, [&] { QVERIFY(QFile::remove(workFile)); });

        QCOMPARE(gui.program.lastDump().end, DumpResult::End::Succeeded);
        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QVERIFY(TestFiles::read(gui.target) == options.image);
        QVERIFY(m_bus.waitFor(QStringLiteral("notify ")));
        const QStringList notices = m_bus.recordsStartingWith(QStringLiteral("notify "));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(QStringLiteral("summary=TI-92 ROM copied")),
                 qPrintable(notices[0]));
        QVERIFY2(notices[0].contains(workFile + QStringLiteral(" could not be deleted")),
                 qPrintable(notices[0]));
    }

    // "Show in Folder" in the end box asks the file manager to show the image, selected.
    void theEndBoxShowsTheImageInTheFileManager()
    {
        QTemporaryDir dir;
        DumpResult result;
        result.image = dir.filePath(QStringLiteral("ti92 #1.rom"));
        TestFiles::write(result.image, "image");
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().contains(QStringLiteral("<a href"))) {
                    label->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(label, Qt::Key_Tab);
                    QTest::keyClick(label, Qt::Key_Return);
                }
            }
            box->button(QMessageBox::Ok)->click();
        });
        WidgetPrompts boxes;
        boxes.messageBox(SystemText::done(), MessageStyle::Plain, SystemText::doneTitle(),
                         endBoxDetails(result));

        QVERIFY(m_bus.waitFor(QStringLiteral("filemanager-show")));
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("filemanager-show")),
                 QStringList{QStringLiteral("filemanager-show uris=") +
                             QUrl::fromLocalFile(result.image).toString() +
                             QStringLiteral(" startup=")});
    }

    void keepingAwakeCanBeTurnedOff()
    {
        SimulatorOptions options;
        options.image = makeTestImage(1048576);
        DesktopPresence::Settings desktop;
        desktop.keepAwake = false;
        Gui gui(desktop);
        dump(gui, options, LookingAt::Elsewhere);
        QCOMPARE(gui.prompts.lastBoxText(), QStringLiteral("Brevin done successfully."));
        QVERIFY(m_bus.waitFor(QStringLiteral("notify ")));
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("portal")), QStringList());
        QCOMPARE(m_bus.recordsStartingWith(QStringLiteral("logind")), QStringList());
    }
};

QTEST_MAIN(TestDesktopPresence)
#include "test_desktop_presence.moc"
