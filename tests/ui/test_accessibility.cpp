// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/SystemTexts.h"
#include "ui/Accessibility.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/ProgressBar.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

QAccessibleInterface* interfaceOf(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The objects a screen reader finds below a window, as it walks the tree.
QObjectList childrenInTree(QWidget& window)
{
    QObjectList objects;
    QAccessibleInterface* frame = interfaceOf(&window);
    for (int i = 0; i < frame->childCount(); ++i) {
        QAccessibleInterface* child = frame->child(i);
        if (child && frame->indexOfChild(child) == i)
            objects.append(child->object());
    }
    return objects;
}

QObjectList related(QObject* object, QAccessible::Relation relation)
{
    QObjectList others;
    for (const auto& [other, kind] : interfaceOf(object)->relations(relation))
        others.append(other->object());
    return others;
}

// Whom a part is labelled by, and whom a caption labels.
QObjectList labelledBy(QObject* object)
{
    return related(object, QAccessible::Label);
}

QObjectList labels(QObject* caption)
{
    return related(caption, QAccessible::Labelled);
}

} // namespace

class TestAccessibility final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void captionNames_data();
    void captionNames();
    void windowsAreFrames();
    void inputsAreNamedAndLabelledByTheirCaptions();
    void progressWindowHidesItsStateHolders();
    void progressBarReadsAsAPercentageAsTheDumpAdvances();
    void elapsedTimeIsReadWithItsCaption();
    void onlyTheFocusedPartClaimsTheFocus();
    void theProgressWindowTakesTheFocusWithItsStatus();
};

void TestAccessibility::captionNames_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("port") << "COM Port Number :"
                          << "COM Port Number";
    QTest::newRow("no colon") << "ROM size"
                              << "ROM size";
    QTest::newRow("colon, no space") << "Time elapsed:"
                                     << "Time elapsed";
    QTest::newRow("trailing space") << "Time elapsed : "
                                    << "Time elapsed";
}

void TestAccessibility::captionNames()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(Accessibility::captionName(caption), name);
}

void TestAccessibility::windowsAreFrames()
{
    Form1 form1;
    DumpState state;
    Form2 form2(state, &form1);
    QCOMPARE(interfaceOf(&form1)->role(), QAccessible::Window);
    QCOMPARE(interfaceOf(&form1)->text(QAccessible::Name),
             QStringLiteral("TI92's BREVIN for Graphlink (v0.1)"));
    QCOMPARE(interfaceOf(&form2)->role(), QAccessible::Window);
    QCOMPARE(interfaceOf(&form2)->text(QAccessible::Name), QStringLiteral("Connection"));
    // The progress window is a child window of the main window, not a part of it.
    QVERIFY(!childrenInTree(form1).contains(&form2));
}

void TestAccessibility::inputsAreNamedAndLabelledByTheirCaptions()
{
    Form1 form;
    const struct
    {
        QWidget* input;
        QLabel* caption;
        QAccessible::Role role;
        const char* name;
    } inputs[] = {
        {form.cboPort, form.Label4, QAccessible::ComboBox, "COM Port Number"},
        {form.List1, form.Label2, QAccessible::List, "ROM size"},
        {form.Text1, form.Label6, QAccessible::EditableText, "Choose Destination for ROM file"},
    };
    const QObjectList inTree = childrenInTree(form);
    for (const auto& [input, caption, role, name] : inputs) {
        QAccessibleInterface* iface = interfaceOf(input);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromLatin1(name));
        QCOMPARE(labels(caption), QObjectList{input});
        // Qt's item views report no relations of their own; the caption's side holds.
        if (input != form.List1)
            QCOMPARE(labelledBy(input), QObjectList{caption});
        QVERIFY(inTree.contains(input));
        QVERIFY(inTree.contains(caption));
    }
    QCOMPARE(interfaceOf(form.Command1)->role(), QAccessible::Button);
    QCOMPARE(interfaceOf(form.Command1)->text(QAccessible::Name), QStringLiteral("Do the Brevin"));
}

void TestAccessibility::progressWindowHidesItsStateHolders()
{
    DumpState state;
    Form2 form(state);
    form.ErrorText->setText(QStringLiteral("Please choose a ROM size."));
    const QObjectList inTree = childrenInTree(form);
    QCOMPARE(inTree,
             (QObjectList{form.ProgressBar1, form.Label5, form.Label4, form.Label2, form.Label1}));
    // Still the label holding the text, only out of the reader's way.
    QCOMPARE(form.ErrorText->text(), QStringLiteral("Please choose a ROM size."));
    QCOMPARE(interfaceOf(&form)->indexOfChild(interfaceOf(form.ErrorText)), -1);
}

void TestAccessibility::progressBarReadsAsAPercentageAsTheDumpAdvances()
{
    DumpState state;
    Form2 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ProgressBar* bar = form.ProgressBar1;
    QAccessibleInterface* iface = interfaceOf(bar);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Progress"));

    bar->setMax(1048576);
    const struct
    {
        float position;
        const char* read;
    } steps[] = {{0, "0%"},       {7, "0%"},        {262144, "25%"},
                 {524288, "50%"}, {1048575, "99%"}, {1048576, "100%"}};
    for (const auto& [position, read] : steps) {
        bar->setValue(position);
        QCOMPARE(iface->text(QAccessible::Value), QString::fromLatin1(read));
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->maximumValue().toDouble(), 1048576.0);
        QCOMPARE(value->currentValue().toDouble(), double(bar->value()));
    }
}

void TestAccessibility::elapsedTimeIsReadWithItsCaption()
{
    DumpState state;
    Form2 form(state);
    state.setImageSize(1048576);
    state.setPosition(700);
    form.Timer1_Timer();
    QAccessibleInterface* elapsed = interfaceOf(form.Label5);
    QCOMPARE(elapsed->role(), QAccessible::StaticText);
    QCOMPARE(elapsed->text(QAccessible::Name), QStringLiteral("Time elapsed : 00:00:02"));
    // The time to go carries its caption in its own text.
    QCOMPARE(interfaceOf(form.Label4)->text(QAccessible::Name),
             QStringLiteral("Time to go : 00:49:53"));
}

// A screen reader announces whatever claims the focus; a chosen size entry must not
// claim it while the start button has it.
void TestAccessibility::onlyTheFocusedPartClaimsTheFocus()
{
    Form1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.List1->setCurrentRow(1); // as the command line or the last dump chooses it
    // The names of the parts and list entries that report the focus.
    const auto claimants = [&form] {
        QStringList claim;
        QAccessibleInterface* list = interfaceOf(form.List1);
        for (int row = 0; row < list->childCount(); ++row)
            if (list->child(row)->state().focused)
                claim << list->child(row)->text(QAccessible::Name);
        for (QWidget* part :
             std::initializer_list<QWidget*>{form.Command1, form.List1, form.cboPort, form.Text1})
            if (interfaceOf(part)->state().focused)
                claim << interfaceOf(part)->text(QAccessible::Name);
        return claim;
    };
    QCOMPARE(claimants(), QStringList{"Do the Brevin"});

    QTest::keyClick(form.Command1, Qt::Key_Tab);
    QCOMPARE(claimants(), (QStringList{"ROM v2.x : 2 MB", "ROM size"}));
    QTest::keyClick(form.List1, Qt::Key_Up); // the keys move on from the chosen entry
    QCOMPARE(form.sizeChoice(), SizeChoice::RomV1);
    QTest::keyClick(form.List1, Qt::Key_Tab);
    QCOMPARE(claimants(), QStringList{"COM Port Number"});
    QCOMPARE(form.sizeChoice(), SizeChoice::RomV1);
}

// Qt 6.4 has no announcement: what a reader speaks is the focused part and the changes
// of its name. The status line takes the focus when the window appears, and each new
// status is its new name. (The offscreen platform sends no accessibility events;
// scripts/accessibility_tree.py hears them through AT-SPI.)
void TestAccessibility::theProgressWindowTakesTheFocusWithItsStatus()
{
    Form1 form1;
    form1.show();
    form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    DumpState state;
    Form2 form2(state, &form1);
    state.setStatus(SystemText::waitingForCalculator());
    state.show();

    // Not qWaitForWindowActive: a tool window counts as active while its owner is.
    QTRY_COMPARE(QApplication::activeWindow(), &form2);
    QCOMPARE(QApplication::focusWidget(), form2.Label1);
    QAccessibleInterface* status = interfaceOf(form2.Label1);
    QVERIFY(status->state().focusable);
    QVERIFY(status->state().focused);
    QCOMPARE(status->text(QAccessible::Name), SystemText::waitingForCalculator());
    state.setStatus(SystemText::connected());
    QCOMPARE(status->text(QAccessible::Name), SystemText::connected());
    QCOMPARE(QApplication::focusWidget(), form2.Label1);
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
