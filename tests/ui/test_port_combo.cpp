// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortList.h"
#include "platform/SerialControl.h"
#include "support/PortFixtures.h"
#include "support/ScriptedPrompts.h"
#include "ui/Form1.h"
#include "ui/GuiProgram.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Tests the port box of Form1 against a made-up system. Each test gives the box a lambda through
// setPortSource in place of the real port lookup; where the lambda captures a local list by
// reference, assigning to that list plays the part of plugging in or pulling out an adapter. The
// box is expected to notice when it is opened, not before. Indexes below kComPorts are the fixed
// COM entries with their number as item data, and devices follow with their path as item data.
const QString kDash = QStringLiteral(" \u2014 ");

// Adapters made here share one vendor and product number, shown in labels as 1a86:7523, so only
// path, description and serial can tell them apart.
PortFacts adapter(const QString& path, const QString& description, const QString& serial = {})
{
    return {path, description, {}, serial, 0x1a86, 0x7523};
}

// The entries after COM 1..COM 4: label and item data.
QStringList deviceEntries(const QComboBox& box)
{
    QStringList entries;
    // Joining label and data lets one comparison also catch a right label that carries the wrong
    // path.
    for (int index = kComPorts; index < box.count(); ++index)
        entries.append(box.itemText(index) + QLatin1String(" | ") + box.itemData(index).toString());
    return entries;
}

// Opens the list as the user does, with a click on the box.
void openAndClose(QComboBox& box)
{
    QTest::mouseClick(&box, Qt::LeftButton);
    // On failure QVERIFY leaves only this helper: the test is marked as failed, but the caller
    // carries on.
    QVERIFY(box.view()->isVisible());
    box.hidePopup();
}

} // namespace

class TestPortCombo final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theListFollowsTheSystemWhenItOpens_data()
    {
        QTest::addColumn<QList<PortFacts>>("before");
        QTest::addColumn<QString>("chosen"); // entry text chosen before the list opens
        QTest::addColumn<QList<PortFacts>>("after");
        QTest::addColumn<QStringList>("entries");
        // An index into the box: 0 to kComPorts - 1 for a COM port, higher for a device, -1 for no
        // choice.
        QTest::addColumn<int>("choice"); // the port choice after the list opened

        const PortFacts ftdi = ftdiAdapter();
        const PortFacts acm{QStringLiteral("/dev/ttyACM0"), QStringLiteral("USB Serial")};

        QTest::newRow("no extra ports")
            << QList<PortFacts>{} << "COM 2" << QList<PortFacts>{} << QStringList{} << 1;
        QTest::newRow("one adapter plugged in later")
            << QList<PortFacts>{} << "" << QList<PortFacts>{ftdi}
            << QStringList{kFtdiLabel + " | /dev/ttyUSB0"} << -1;
        // The choice must become empty, not slide to a neighbouring entry.
        QTest::newRow("the chosen adapter vanishes")
            << QList<PortFacts>{ftdi} << kFtdiLabel << QList<PortFacts>{} << QStringList{} << -1;
        // The source names the FTDI adapter first, but the box sorts by path and puts ttyACM0
        // ahead of ttyUSB0. The adapter moves from index 4 to 5, and the choice must follow the
        // device, not the index.
        QTest::newRow("the chosen adapter stays chosen when another arrives before it")
            << QList<PortFacts>{ftdi} << kFtdiLabel << QList<PortFacts>{ftdi, acm}
            << QStringList{"/dev/ttyACM0" + kDash + "USB Serial | /dev/ttyACM0",
                           kFtdiLabel + " | /dev/ttyUSB0"}
            << 5;
        // Numbers in paths sort by value: ttyUSB2 comes before ttyUSB10, which a plain string
        // comparison would turn round.
        QTest::newRow("two adapters with the same description")
            << QList<PortFacts>{} << ""
            << QList<PortFacts>{adapter("/dev/ttyUSB10", "USB Serial"),
                                adapter("/dev/ttyUSB2", "USB Serial", "B2")}
            << QStringList{"/dev/ttyUSB2" + kDash +
                               "USB Serial (1a86:7523), serial B2 | "
                               "/dev/ttyUSB2",
                           "/dev/ttyUSB10" + kDash + "USB Serial (1a86:7523) | /dev/ttyUSB10"}
            << -1;
        // The names for ports 1 and 4 add no device entry, as the fixed entries stand for them,
        // and the repeated ttyS4 appears once. Without a description the label is the bare path.
        QTest::newRow("COM devices are not listed twice")
            << QList<PortFacts>{} << ""
            << QList<PortFacts>{{SerialControl::portNameFor(1), QStringLiteral("16550A")},
                                {QStringLiteral("/dev/ttyS4")},
                                {SerialControl::portNameFor(4)},
                                {QStringLiteral("/dev/ttyS4")}}
            << QStringList{"/dev/ttyS4 | /dev/ttyS4"} << -1;
    }

    void theListFollowsTheSystemWhenItOpens()
    {
        QFETCH(QList<PortFacts>, before);
        QFETCH(QString, chosen);
        QFETCH(QList<PortFacts>, after);
        QFETCH(QStringList, entries);
        QFETCH(int, choice);

        Form1 form;
        QList<PortFacts> system = before;
        form.cboPort->setPortSource([&system] { return system; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (!chosen.isEmpty()) {
            // A text that is not found would give -1, and setting that would quietly clear the
            // choice instead of making one.
            QVERIFY(form.cboPort->findText(chosen) >= 0);
            form.cboPort->setCurrentIndex(form.cboPort->findText(chosen));
        }

        system = after;
        QCOMPARE(form.cboPort->count(), kComPorts + before.size()); // not looked up meanwhile
        openAndClose(*form.cboPort);

        for (int index = 0; index < kComPorts; ++index) {
            // Index counts from 0 and the port number from 1: index 1 reads "COM 2" and holds 2.
            QCOMPARE(form.cboPort->itemText(index), QStringLiteral("COM %1").arg(index + 1));
            QCOMPARE(form.cboPort->itemData(index), QVariant(index + 1));
        }
        QCOMPARE(deviceEntries(*form.cboPort), entries);
        QCOMPARE(form.cboPort->currentIndex(), choice);
        // For example, -1 expects the empty choice, 1 expects com(2), and 5 expects the device
        // whose path entry 5 holds.
        const PortChoice expected =
            choice < 0           ? PortChoice()
            : choice < kComPorts ? PortChoice::com(choice + 1)
                                 : PortChoice::device(form.cboPort->itemData(choice).toString());
        QVERIFY(form.portChoice() == expected);
    }

    void aVanishedChoiceMakesTheStartButtonAskForAPort()
    {
        ScriptedPrompts prompts;
        GuiProgram program(prompts, [](int) {});
        Form1& form = program.form1();
        QList<PortFacts> system{{QStringLiteral("/dev/ttyUSB0")}};
        form.cboPort->setPortSource([&system] { return system; });
        // The first device entry is chosen before the form is shown, so setPortSource must already
        // have filled the list.
        form.cboPort->setCurrentIndex(kComPorts);
        form.List1->setCurrentRow(0);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        system.clear();
        openAndClose(*form.cboPort);

        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // The message shows that the click saw no port at all, not the path of the device that
        // went away.
        QCOMPARE(prompts.lastBoxText(), QStringLiteral("Select your COM port."));
    }

    void nothingChangesWhileADumpRuns()
    {
        Form1 form;
        QList<PortFacts> system{{QStringLiteral("/dev/ttyUSB0")}};
        form.cboPort->setPortSource([&system] { return system; });
        form.cboPort->setCurrentIndex(kComPorts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        form.setDumpRunning(true);
        // The system changes under a running dump, yet the entries and the chosen path must stay
        // as they were.
        system = {{QStringLiteral("/dev/ttyUSB1")}};
        QTest::mouseClick(form.cboPort, Qt::LeftButton); // disabled: it does not open
        QVERIFY(!form.cboPort->view()->isVisible());
        QCOMPARE(deviceEntries(*form.cboPort), QStringList{"/dev/ttyUSB0 | /dev/ttyUSB0"});
        QCOMPARE(form.portChoice().devicePath(), QStringLiteral("/dev/ttyUSB0"));

        form.setDumpRunning(false);
        openAndClose(*form.cboPort);
        QCOMPARE(deviceEntries(*form.cboPort), QStringList{"/dev/ttyUSB1 | /dev/ttyUSB1"});
        // ttyUSB1 now has the index that ttyUSB0 had, but it is another device and must not
        // inherit the choice.
        QVERIFY(!form.portChoice().isChosen());
    }

    // The box is narrow: the path comes first, the whole label is in the list and its tip.
    void aLongLabelIsReadableInTheOpenList()
    {
        Form1 form;
        const PortFacts ftdi = ftdiAdapter();
        form.cboPort->setPortSource([ftdi] { return QList<PortFacts>{ftdi}; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cboPort->setCurrentIndex(kComPorts);
        const QString label = portLabel(ftdi);
        QCOMPARE(form.cboPort->itemData(kComPorts, Qt::ToolTipRole).toString(), label);
        QCOMPARE(form.cboPort->toolTip(), label);

        // Opened directly and left open, because the view is measured below; openAndClose would
        // hide it again.
        form.cboPort->showPopup();
        QAbstractItemView* list = form.cboPort->view();
        QVERIFY(list->isVisible());
        const QRect row = list->visualRect(list->model()->index(kComPorts, 0));
        // The text is measured in the list's own font, so the check holds for whatever font and
        // scale the test runs with.
        QVERIFY2(list->viewport()->width() >= list->fontMetrics().horizontalAdvance(label),
                 qPrintable(QStringLiteral("%1 px for a label of %2 px")
                                .arg(list->viewport()->width())
                                .arg(list->fontMetrics().horizontalAdvance(label))));
        QVERIFY(row.isValid());
        // Pictures are saved only when BREVIN_SHOTS names a directory; the test's result does not
        // depend on them.
        if (const QString shots = qEnvironmentVariable("BREVIN_SHOTS"); !shots.isEmpty()) {
            list->window()->grab().save(shots + QStringLiteral("/port-list.png"));
            form.grab().save(shots + QStringLiteral("/main-window-adapter.png"));
        }
        form.cboPort->hidePopup();
    }
};

QTEST_MAIN(TestPortCombo)
#include "test_port_combo.moc"
