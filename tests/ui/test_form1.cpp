// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/VersionText.h"
#include "platform/SerialControl.h"
#include "support/ScriptedPrompts.h"
#include "support/Terminal.h"
#include "ui/Banner.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/GuiProgram.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// Data rows are built before a form exists, so they name a part as text, and this looks the name
// up in the given form. The table is rebuilt on each call because its pointers belong to that one
// form. An unlisted name gives null: partsStayWhereTheyArePlaced checks for that, but captionFonts
// dereferences the result at once, so its rows must use names listed here.
QWidget* partNamed(Form1& form, const QString& name)
{
    const std::pair<const char*, QWidget*> parts[] = {
        {"Text1", form.Text1},       {"cboPort", form.cboPort}, {"List1", form.List1},
        {"Command1", form.Command1}, {"Label5", form.Label5},   {"Label6", form.Label6},
        {"Label4", form.Label4},     {"Label2", form.Label2},   {"Image1", form.Image1}};
    for (const auto& [partName, part] : parts) {
        if (name == QLatin1String(partName))
            return part;
    }
    return nullptr;
}

// Expected sizes follow the screen's resolution instead of being fixed in pixels, with the
// vertical DPI serving both axes. A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and
// 5235 x 2850 twips become 349 x 190 pixels.
QRect twipsRect(const QWidget& form, int left, int top, int width, int height)
{
    return Twips::toPixels(left, top, width, height, form.logicalDpiY());
}

// QApplication::focusWidget() reports a part only while its window is active, so tests that check
// focus or send keys to the focused part must wait here first. Returns false if the window is not
// active before Qt's default timeout, hence the QVERIFY around each call.
bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Each test builds its own Form1, or a GuiProgram where the click must lead to a real dump
// attempt, so no state passes from one test to the next. A slot with a _data partner runs once for
// each row that partner adds.
class TestForm1 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowCaptionAndClientSize();
    void partsStayWhereTheyArePlaced_data();
    void partsStayWhereTheyArePlaced();
    void textsAndEntries();
    void nothingIsChosenAtStart();
    void portListTakesNoTypedText();
    void banner();
    void partsStandAboveBannerAndLabels();
    void captionFonts_data();
    void captionFonts();
    void tabVisitsThePartsInOrderWithoutChoosing();
    void startButtonIsNeitherDefaultNorAutoDefault();
    void startingAtOnceAsksForTheRomSize();
    void choicesReachTheDump_data();
    void choicesReachTheDump();
    void otherSerialDevicesFollowTheComEntries();
    void typingANameRunsNoText1ClickAMouseClickDoes();
    void keysThatChooseTheTarget_data();
    void keysThatChooseTheTarget();
    void aTypedNameWithoutItsWorkFileIsRefusedWithHowToChoose();
    void everyChoiceIsDisabledWhileADumpRuns();
    void theProgressWindowBelongsToTheMainWindow();
};

void TestForm1::windowCaptionAndClientSize()
{
    Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("TI92's BREVIN for Graphlink (v0.1)"));
    // size() leaves out the window frame, so this is the client area. The form has not been shown,
    // so the size must already be set by its constructor.
    QCOMPARE(form.size(), twipsRect(form, 0, 0, 5235, 2850).size());
}

void TestForm1::partsStayWhereTheyArePlaced_data()
{
    QTest::addColumn<QString>("part");
    // The QRect only carries left, top, width and height in twips; it is not a pixel rectangle
    // until twipsRect converts it.
    QTest::addColumn<QRect>("twips");

    QTest::newRow("Text1") << "Text1" << QRect(1680, 1920, 3015, 285);
    QTest::newRow("cboPort") << "cboPort" << QRect(120, 960, 1425, 315);
    QTest::newRow("List1") << "List1" << QRect(120, 1800, 1455, 450);
    QTest::newRow("Command1") << "Command1" << QRect(1800, 2400, 1695, 375);
    QTest::newRow("Label5") << "Label5" << QRect(3600, 2520, 1935, 255);
    // Label6 reaches down to 1680 + 375 = 2055 while Text1 starts at 1920, so the two overlap by
    // 135 twips. partsStandAboveBannerAndLabels relies on that overlap.
    QTest::newRow("Label6") << "Label6" << QRect(1680, 1680, 2415, 375);
    QTest::newRow("Label4") << "Label4" << QRect(120, 720, 1575, 255);
    QTest::newRow("Label2") << "Label2" << QRect(120, 1560, 1335, 255);
    QTest::newRow("Image1") << "Image1" << QRect(0, 0, 4920, 1365);
}

void TestForm1::partsStayWhereTheyArePlaced()
{
    QFETCH(QString, part);
    QFETCH(QRect, twips);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QWidget* widget = partNamed(form, part);
    QVERIFY(widget);
    // Width and height are passed on, not right() and bottom(), which in a QRect lie one less than
    // left + width and top + height.
    const QRect expected =
        twipsRect(form, twips.left(), twips.top(), twips.width(), twips.height());
    QCOMPARE(widget->geometry(), expected);

    // Both sizes are worked out before the first resize, so the second is half the original size,
    // not half the doubled one. The parts must keep their place in either case, with nothing
    // stretched or moved along.
    for (const QSize& size : {form.size() * 2, form.size() / 2}) {
        form.resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(widget->geometry(), expected);
    }
}

void TestForm1::textsAndEntries()
{
    Form1 form;
    QCOMPARE(form.Command1->text(), QStringLiteral("Do the Brevin"));
    QCOMPARE(form.Label6->text(), QStringLiteral("Choose Destination for ROM file :"));
    QCOMPARE(form.Label4->text(), QStringLiteral("COM Port Number :"));
    QCOMPARE(form.Label2->text(), QStringLiteral("ROM size :"));
    QVERIFY(!form.Label5->text().isEmpty());
    // The notice names the build's version, as major and minor.
    QVERIFY(QStringLiteral(BREVIN_VERSION).startsWith(shortVersion() + u'.'));
    QCOMPARE(form.Label5->text(), u'v' + shortVersion() + QStringLiteral(" \u00b7 free software"));

    // At least four, not exactly four: serial devices of the machine running the test may follow
    // the COM entries. The data of an entry is its port number, one more than its index.
    QVERIFY(form.cboPort->count() >= 4);
    for (int index = 0; index < 4; ++index) {
        QCOMPARE(form.cboPort->itemText(index), QStringLiteral("COM %1").arg(index + 1));
        QCOMPARE(form.cboPort->itemData(index), QVariant(index + 1));
    }

    QCOMPARE(form.List1->count(), 2);
    QCOMPARE(form.List1->item(0)->text(), QStringLiteral("ROM v1.x : 1 MB"));
    // The stored value equals the row, 0 or 1. choicesReachTheDump uses one number both as the row
    // to click and as the argument of sizeChoiceAt.
    QCOMPARE(form.List1->item(0)->data(Qt::UserRole), QVariant(0));
    QCOMPARE(form.List1->item(1)->text(), QStringLiteral("ROM v2.x : 2 MB"));
    QCOMPARE(form.List1->item(1)->data(Qt::UserRole), QVariant(1));
    QCOMPARE(form.List1->selectionMode(), QAbstractItemView::SingleSelection);
}

void TestForm1::nothingIsChosenAtStart()
{
    Form1 form;
    QVERIFY(showActive(form));
    QVERIFY(!form.portChoice().isChosen());
    QVERIFY(form.portChoice().devicePath().isEmpty());
    // An empty text shows that the combo box has not preselected its first entry, which would look
    // like a choice the user never made.
    QCOMPARE(form.cboPort->currentText(), QString());
    QCOMPARE(form.sizeChoice(), SizeChoice::None);
    QVERIFY(form.List1->selectedItems().isEmpty());
    QVERIFY(form.targetName().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form.Command1);
}

void TestForm1::portListTakesNoTypedText()
{
    Form1 form;
    QVERIFY(!form.cboPort->isEditable());
    QVERIFY(!form.cboPort->lineEdit());
}

void TestForm1::banner()
{
    Form1 form;
    const QImage banner = form.Image1->picture();
    // This is the size of Image1 at 96 dpi: 4920 / 15 = 328 and 1365 / 15 = 91. The picture itself
    // has this size whatever the screen's resolution.
    QCOMPARE(banner.size(), QSize(328, 91));
    QVERIFY(!banner.hasAlphaChannel());
    QCOMPARE(banner.depth(), 24);
}

void TestForm1::partsStandAboveBannerAndLabels()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Qt keeps the child widgets in children() in stacking order, so a higher index means nearer
    // the top. Children that are not widgets have no place in the stack and are left out.
    QList<QWidget*> stack; // bottom first
    for (QObject* child : form.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            stack.append(widget);
    }
    QCOMPARE(stack.first(), form.Image1);
    for (QWidget* part :
         std::initializer_list<QWidget*>{form.Text1, form.cboPort, form.List1, form.Command1}) {
        for (QLabel* label : {form.Label5, form.Label6, form.Label4, form.Label2})
            QVERIFY(stack.indexOf(part) > stack.indexOf(label));
    }

    // Where parts overlap, the click goes to the one on top.
    QCOMPARE(form.childAt(form.Label4->geometry().center()), form.Label4);
    // cboPort spans 960 to 1275 twips from the top, inside the banner's 0 to 1365, so its centre
    // would hit the banner if the stacking were wrong.
    QCOMPARE(form.childAt(form.cboPort->geometry().center()), form.cboPort);
    // The shared strip is 135 twips high, 9 pixels at 96 dpi. It must not be empty, or its centre
    // would be no point that both parts cover and the check after it would prove nothing.
    const QRect textOverCaption = form.Text1->geometry() & form.Label6->geometry();
    QVERIFY(!textOverCaption.isEmpty());
    QCOMPARE(form.childAt(textOverCaption.center()), form.Text1);
}

void TestForm1::captionFonts_data()
{
    QTest::addColumn<QString>("part");
    QTest::newRow("Label6") << "Label6";
    QTest::newRow("Label4") << "Label4";
    QTest::newRow("Label2") << "Label2";
}

void TestForm1::captionFonts()
{
    QFETCH(QString, part);
    Form1 form;
    // QFont reports the font that was asked for, not the one the system found for it, so this
    // passes on machines without the named family.
    const QFont font = partNamed(form, part)->font();
    QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(font.underline());
    QVERIFY(!font.italic());
    QVERIFY(!font.strikeOut());
}

void TestForm1::tabVisitsThePartsInOrderWithoutChoosing()
{
    Form1 form;
    QVERIFY(showActive(form));
    QCOMPARE(QApplication::focusWidget(), form.Command1);

    // Command1 has the focus at the start and comes last in the list, so the loop also proves that
    // Tab wraps round.
    for (QWidget* next :
         std::initializer_list<QWidget*>{form.List1, form.cboPort, form.Text1, form.Command1}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Passing through the list and the combo box must leave them unchosen; otherwise tabbing to a
    // later part would silently pick a size or port.
    QCOMPARE(form.sizeChoice(), SizeChoice::None);
    QVERIFY(!form.portChoice().isChosen());
}

void TestForm1::startButtonIsNeitherDefaultNorAutoDefault()
{
    Form1 form;
    // In a dialog, Enter pressed in another part can trigger a default button. Here Enter in Text1
    // has its own meaning, choosing the target, as keysThatChooseTheTarget checks.
    QVERIFY(!form.Command1->isDefault());
    QVERIFY(!form.Command1->autoDefault());
}

void TestForm1::startingAtOnceAsksForTheRomSize()
{
    // Declared before the program that is given it, so it is destroyed after the program. The same
    // order holds in the other tests that build a GuiProgram.
    ScriptedPrompts prompts;
    GuiProgram program(prompts, [](int) {});
    Form1& form = program.form1();
    QVERIFY(showActive(form));

    QTest::mouseClick(form.Command1, Qt::LeftButton);

    // Port and target are unset as well, yet exactly one box appears, and it asks for the size.
    QCOMPARE(prompts.boxes().size(), 1);
    QCOMPARE(prompts.boxes().first().text, QStringLiteral("Please choose a ROM size."));
    QCOMPARE(prompts.boxes().first().title, QStringLiteral("Error !"));
    QVERIFY(!program.programEnd().hasEnded());
    QVERIFY(form.isVisible());
}

void TestForm1::choicesReachTheDump_data()
{
    QTest::addColumn<QString>("device"); // a device entry to add and choose, or none
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("portName");

    // With an empty device the row uses a COM entry already in the list, and the expected name
    // comes from SerialControl: "COM 3" must reach the dump as portNameFor(3). The size is a row
    // of List1, so 1 stands for the 2 MB entry.
    QTest::newRow("COM 3, 2 MB") << QString() << "COM 3" << 1 << SerialControl::portNameFor(3);
    QTest::newRow("COM 2, 1 MB") << QString() << "COM 2" << 0 << SerialControl::portNameFor(2);
    const QString device = QStringLiteral("/dev/brevin-no-such-port");
    QTest::newRow("device, 2 MB") << device << device << 1 << device;
}

void TestForm1::choicesReachTheDump()
{
    QFETCH(QString, device);
    QFETCH(QString, port);
    QFETCH(int, size);
    QFETCH(QString, portName);

    // Tries the port before any dump does. If it opens, the row is skipped, since the expected
    // result is a failure to open; if not, the probe holds nothing.
    QSerialPort probe(portName);
    if (probe.open(QIODevice::ReadWrite))
        QSKIP("This port exists here: the dump would wait for a calculator on it.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedPrompts prompts;
    prompts.setNextFile(dir.filePath(QStringLiteral("ti92.rom")));
    GuiProgram program(prompts, [](int) {});
    Form1& form = program.form1();
    // Must come before findText below, which finds the device only once this source lists it. The
    // COM rows keep the form's own source.
    if (!device.isEmpty())
        form.cboPort->setPortSource([device] { return QList<PortFacts>{{device}}; });
    QVERIFY(showActive(form));

    // The click opens the file dialog, which the scripted prompts answer with the file set above,
    // so that file has to be set first.
    QTest::mouseClick(form.Text1, Qt::LeftButton);
    QCOMPARE(form.targetName(), dir.filePath(QStringLiteral("ti92.rom")));
    const int portIndex = form.cboPort->findText(port);
    QVERIFY(portIndex >= 0);
    form.cboPort->setCurrentIndex(portIndex);
    QListWidgetItem* sizeEntry = form.List1->item(size);
    // Item views take mouse events on their viewport, and visualItemRect gives its rectangle in
    // the viewport's coordinates.
    QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {},
                      form.List1->visualItemRect(sizeEntry).center());

    // COM numbers start at 1 and indexes at 0: "COM 3" is found at index 2 and must give
    // PortChoice::com(3).
    QVERIFY(form.portChoice() ==
            (device.isEmpty() ? PortChoice::com(portIndex + 1) : PortChoice::device(device)));
    QCOMPARE(form.sizeChoice(), sizeChoiceAt(size));

    // The click returns only after the dump attempt has ended, so its result can be read straight
    // away.
    QTest::mouseClick(form.Command1, Qt::LeftButton);

    // The port cannot open here; the dump got as far as naming it.
    QCOMPARE(program.port().portName(), portName);
    QCOMPARE(program.lastDump().end, DumpResult::End::PortFailed);
    QCOMPARE(prompts.lastBoxText(), program.lastDump().message);
    // Only the start is compared, because the reason after the colon comes from the system and
    // differs between machines.
    QVERIFY2(prompts.lastBoxText().startsWith(
                 QStringLiteral("The port %1 could not be opened: ").arg(portName)),
             qPrintable(prompts.lastBoxText()));
}

void TestForm1::otherSerialDevicesFollowTheComEntries()
{
    Form1 form;
    const QString usb = QStringLiteral("/dev/ttyUSB0");
    // The source reports two ports that the COM entries already stand for, and one device twice.
    // The list must drop the first two and show the device once.
    form.cboPort->setPortSource([usb] {
        return QList<PortFacts>{
            {SerialControl::portNameFor(1)}, {usb}, {SerialControl::portNameFor(4)}, {usb}};
    });

    for (int index = 0; index < 4; ++index)
        QCOMPARE(form.cboPort->itemText(index), QStringLiteral("COM %1").arg(index + 1));
    QStringList texts;
    // The first four entries were checked above, so this looks only at what follows them: no text
    // twice, and no COM port under its system name.
    for (int index = 4; index < form.cboPort->count(); ++index) {
        const QString text = form.cboPort->itemText(index);
        QVERIFY2(!texts.contains(text), qPrintable(text));
        for (int port = 1; port <= 4; ++port)
            QVERIFY(text != SerialControl::portNameFor(port));
        texts.append(text);
    }

    const int usbIndex = form.cboPort->findText(usb);
    QVERIFY(usbIndex >= 4);
    form.cboPort->setCurrentIndex(usbIndex);
    QCOMPARE(form.cboPort->currentIndex(), usbIndex);
    QVERIFY(form.portChoice() == PortChoice::device(usb));
}

void TestForm1::typingANameRunsNoText1ClickAMouseClickDoes()
{
    Form1 form;
    int clicks = 0;
    // The first handler is left empty; the second is the one that a click on Text1 runs.
    form.setHandlers({}, [&clicks] { ++clicks; });
    QVERIFY(showActive(form));

    // From Command1, three Tabs pass List1 and cboPort and end on Text1. A mouse click would get
    // there too, but would add to the count that must stay 0.
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Text1);
    QTest::keyClicks(form.Text1, QStringLiteral("ti92.rom"));
    QCOMPARE(form.targetName(), QStringLiteral("ti92.rom"));
    QCOMPARE(clicks, 0);

    QTest::mouseClick(form.Text1, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestForm1::keysThatChooseTheTarget_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // How often the target handler must run: 1 where the key chooses, 0 where it is text or
    // ignored.
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("text"); // the field's text afterwards

    QTest::newRow("Enter, empty field") << "" << int(Qt::Key_Return) << 0 << 1 << "";
    QTest::newRow("Enter after a typed name")
        << "ti92.rom" << int(Qt::Key_Return) << 0 << 1 << "ti92.rom";
    // A keypad key carries a modifier of its own. It must still count as plain Enter, unlike Enter
    // with Ctrl below.
    QTest::newRow("keypad Enter") << "ti92.rom" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << 1 << "ti92.rom";
    QTest::newRow("Space, empty field: not typed") << "" << int(Qt::Key_Space) << 0 << 1 << "";
    // Space chooses only while the field is empty. After "my" it is an ordinary character, so the
    // text becomes "my " and the handler does not run.
    QTest::newRow("Space within a name is text") << "my" << int(Qt::Key_Space) << 0 << 0 << "my ";
    QTest::newRow("Ctrl+Enter") << "" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << "";
}

void TestForm1::keysThatChooseTheTarget()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    QFETCH(QString, text);
    Form1 form;
    int ran = 0;
    form.setHandlers({}, [&ran] { ++ran; });
    QVERIFY(showActive(form));
    // Focus is set directly because a click would run the handler itself and put the count one too
    // high.
    form.Text1->setFocus();
    QTest::keyClicks(form.Text1, typed);

    QTest::keyClick(form.Text1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(ran, clicks);
    QCOMPARE(form.Text1->text(), text);
}

void TestForm1::aTypedNameWithoutItsWorkFileIsRefusedWithHowToChoose()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ti92.rom"));
    ScriptedPrompts prompts;
    GuiProgram program(prompts, [](int) {});
    Form1& form = program.form1();
    QVERIFY(showActive(form));
    // Port and size are chosen so that the missing target is the only thing left to refuse.
    form.cboPort->setCurrentIndex(0);
    form.List1->setCurrentRow(0);
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(form.Text1, target);

    QTest::mouseClick(form.Command1, Qt::LeftButton);

    // The field holds a full path, yet the dump is refused: typing a name does not open the work
    // file, and only choosing through the dialog does, as the end of this test shows.
    QCOMPARE(program.lastDump().end, DumpResult::End::Refused);
    QCOMPARE(prompts.lastBoxText(),
             QStringLiteral("Choose a target file. Click the target field, or press Enter in it, "
                            "to choose the file the ROM goes into."));

    // Enter in the field opens the file dialog, as a click does.
    prompts.setNextFile(target);
    QTest::keyClick(form.Text1, Qt::Key_Return);
    // One dialog in all, so neither the typing nor the refused start opened one.
    QCOMPARE(prompts.dialogs().size(), 1);
    QCOMPARE(form.targetName(), target);
    QVERIFY(program.files().isOpen(FileRole::Work));
}

void TestForm1::everyChoiceIsDisabledWhileADumpRuns()
{
    Terminal far; // a calculator that never sends
    QVERIFY(far.isValid());
    const QString device = far.path();
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.setNextFile(dir.filePath(QStringLiteral("ti92.rom")));
    GuiProgram program(prompts, [](int) {});
    Form1& form = program.form1();
    form.cboPort->setPortSource([device] { return QList<PortFacts>{{device}}; });
    QVERIFY(showActive(form));
    const int port = form.cboPort->findText(device);
    form.cboPort->setCurrentIndex(port);
    form.List1->setCurrentRow(0);
    QTest::mouseClick(form.Text1, Qt::LeftButton);
    // The click on Text1 may have moved the focus, so it is put on the button here; the last check
    // expects to find it there again.
    form.Command1->setFocus();

    // What the timer sees is stored and checked after the click returns. A failing QVERIFY inside
    // the lambda would leave only the lambda, skipping the hang-up that ends the dump.
    QStringList enabledMeanwhile;
    SizeChoice sizeMeanwhile = SizeChoice::None;
    // Must be set before the click on Command1, which does not return until the dump is over. The
    // timer fires from the event handling that goes on during the dump.
    QTimer::singleShot(300, [&] {
        for (QWidget* part :
             std::initializer_list<QWidget*>{form.Command1, form.List1, form.cboPort, form.Text1})
            if (part->isEnabled())
                enabledMeanwhile << part->objectName() +
                                        QLatin1String(part->metaObject()->className());
        // A click on the other size or on the target changes nothing.
        QListWidgetItem* twoMegabytes = form.List1->item(1);
        // Sent although the list should be disabled; the size must then still be the 1 MB entry
        // chosen before the start.
        QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {},
                          form.List1->visualItemRect(twoMegabytes).center());
        sizeMeanwhile = form.sizeChoice();
        QTest::mouseClick(form.Text1, Qt::LeftButton); // no second file dialog
        far.hangUp();                                  // the calculator hangs up
    });
    QTest::mouseClick(form.Command1, Qt::LeftButton);

    QVERIFY2(enabledMeanwhile.isEmpty(), qPrintable(enabledMeanwhile.join(u' ')));
    QCOMPARE(sizeMeanwhile, SizeChoice::RomV1);
    // The one dialog is from choosing the target before the dump; the click during the dump added
    // none.
    QCOMPARE(prompts.dialogs().size(), 1);
    QCOMPARE(program.lastDump().end, DumpResult::End::TransferFailed);
    // Back on the main window: all usable again, the focus where the user left it.
    for (QWidget* part :
         std::initializer_list<QWidget*>{form.Command1, form.List1, form.cboPort, form.Text1})
        QVERIFY(part->isEnabled());
    QCOMPARE(form.cboPort->currentIndex(), port);
    // Asks the form for its own focus part, which it remembers even while another window is
    // active.
    QCOMPARE(form.focusWidget(), form.Command1);
}

void TestForm1::theProgressWindowBelongsToTheMainWindow()
{
    ScriptedPrompts prompts;
    // Held by pointer so that the test can destroy the program itself and watch what happens to
    // its windows.
    auto program = std::make_unique<GuiProgram>(prompts, [](int) {});
    Form1& form1 = program->form1();
    form1.show();
    program->form2().show();
    Form2& form2 = program->form2();
    QVERIFY(QTest::qWaitForWindowExposed(&form2));

    // A tool window of the main window: it stays above it and comes to the front with it.
    QCOMPARE(form2.parentWidget(), &form1);
    QVERIFY(form2.isWindow());
    QCOMPARE(form2.windowType(), Qt::Tool);
    // Window handles exist only once the windows have been shown, so this has to follow the show
    // calls above.
    QCOMPARE(form2.windowHandle()->transientParent(), form1.windowHandle());
    // Where it opens is the window system's choice.
    QVERIFY(!form2.testAttribute(Qt::WA_Moved));

    // Both windows go with the program, each once.
    QSignalSpy gone(&form2, &QObject::destroyed);
    // After this, form1 and form2 refer to destroyed objects, so only the spy may be used. One
    // signal means the progress window was destroyed, and just once, though it has both a parent
    // window and the program tied to its life.
    program.reset();
    QCOMPARE(gone.size(), 1);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
