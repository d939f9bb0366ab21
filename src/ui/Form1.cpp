// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Form1.h"

#include "about/EngineText.h"
#include "about/VersionText.h"
#include "engine/DumpTexts.h"
#include "ui/Accessibility.h"
#include "ui/Banner.h"
#include "ui/InactiveText.h"
#include "ui/SmallFont.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <initializer_list>
#include <utility>

namespace {

QFont captionFont()
{
    QFont font = smallFont();
    font.setUnderline(true);
    // Slightly closer words keep the longest caption inside its box with the stand-in.
    font.setWordSpacing(-1);
    return font;
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(fromEngine(DumpTexts::title()));
    setFont(smallFont());
    keepTextWhenInactive(this);
    const qreal dpi = logicalDpiY();
    resize(Twips::toPixels(5235, dpi), Twips::toPixels(2850, dpi));

    // Created in this order: later children stand above earlier ones.
    createInputs();
    createCaptions();
    Image1 = new Banner(this);
    Twips::place(Image1, 0, 0, 4920, 1365);
    stackParts();
    describeParts();

    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::createInputs()
{
    Text1 = new QLineEdit(this);
    Twips::place(Text1, 1680, 1920, 3015, 285);

    cboPort = new PortComboBox(this);
    Twips::place(cboPort, 120, 960, 1425, 315);

    List1 = new SizeList(this);
    fillSizeList();
    Twips::place(List1, 120, 1800, 1455, 450);
    // At a fractional scale the entries' pane would cover the frame's bottom line: the
    // list paints its own white ground under its frame, the pane over it stays clear.
    List1->setBackgroundRole(QPalette::Base);
    List1->setAutoFillBackground(true);
    List1->viewport()->setAutoFillBackground(false);

    Command1 = new QPushButton(fromEngine(DumpTexts::startButton()), this);
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    Twips::place(Command1, 1800, 2400, 1695, 375);
}

void Form1::fillSizeList()
{
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One text line per entry, so both entries fit the box without scrolling.
    const QSize entrySize(0, List1->fontMetrics().height());
    for (int row = 0; row < int(kRomSizes.size()); ++row) {
        auto* item = new QListWidgetItem(fromEngine(kRomSizes[row].label), List1);
        item->setData(Qt::UserRole, row);
        item->setSizeHint(entrySize);
    }
    // An explicit "no current entry" keeps the view from making the first entry
    // current when the focus arrives by Tab: that would choose a ROM size.
    List1->setCurrentIndex(QModelIndex());
}

void Form1::createCaptions()
{
    // Reaches past the window's right edge, which cuts its box off: its text ends before.
    Label5 = new QLabel(QStringLiteral("v%1 \u00b7 free software").arg(shortVersion()), this);
    Twips::place(Label5, 3600, 2520, 1935, 255);
    Label6 = new QLabel(QStringLiteral("Choose Destination for ROM file :"), this);
    Twips::place(Label6, 1680, 1680, 2415, 375);
    Label4 = new QLabel(QStringLiteral("COM Port Number :"), this);
    Twips::place(Label4, 120, 720, 1575, 255);
    Label2 = new QLabel(QStringLiteral("ROM size :"), this);
    Twips::place(Label2, 120, 1560, 1335, 255);
    for (QLabel* caption : {Label6, Label4, Label2})
        caption->setFont(captionFont());
    // Captions stand at the top of their boxes: Label6's box reaches under Text1.
    for (QLabel* label : {Label5, Label6, Label4, Label2})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Form1::stackParts()
{
    // The banner goes to the bottom, the parts the user works with above every label.
    Image1->lower();
    for (QWidget* part : std::initializer_list<QWidget*>{Text1, cboPort, List1, Command1})
        part->raise();
}

void Form1::describeParts()
{
    Accessibility::showAsFrame(this);
    Accessibility::nameByCaption(cboPort, Label4);
    Accessibility::nameByCaption(List1, Label2);
    Accessibility::nameByCaption(Text1, Label6);

    setTabOrder(Command1, List1);
    setTabOrder(List1, cboPort);
    setTabOrder(cboPort, Text1);
    Command1->setFocus();
}

void Form1::setHandlers(std::function<void()> command1Click, std::function<void()> text1Click)
{
    m_command1Click = std::move(command1Click);
    m_text1Click = std::move(text1Click);
}

void Form1::Command1_Click()
{
    if (!m_dumpRunning && m_command1Click)
        m_command1Click();
}

void Form1::Text1_Click()
{
    if (!m_dumpRunning && m_text1Click)
        m_text1Click();
}

PortChoice Form1::portChoice() const
{
    const int index = cboPort->currentIndex();
    if (index < 0)
        return {};
    if (index < kComPorts)
        return PortChoice::com(index + 1);
    return PortChoice::device(cboPort->itemData(index).toString());
}

SizeChoice Form1::sizeChoice() const
{
    return sizeChoiceAt(List1->chosenRow());
}

QString Form1::targetName() const
{
    return Text1->text();
}

void Form1::setDumpRunning(bool running)
{
    m_dumpRunning = running;
    cboPort->setDumpRunning(running);
    // Every choice looks disabled while a dump runs: the dump keeps the port and the
    // size it started with, so a window showing another would tell a wrong story, and
    // the target is read again when unpacking starts and must not change meanwhile.
    if (running) {
        m_focusBeforeDump = focusWidget();
        // Let go of the focus at once: disabling the focused part would hand it down the
        // tab order part by part, and a screen reader would announce each of them.
        if (m_focusBeforeDump && choiceParts().contains(m_focusBeforeDump.data()))
            m_focusBeforeDump->clearFocus();
    }
    for (QWidget* choice : choiceParts())
        choice->setEnabled(!running);
    // Disabling moved the focus away; give it back to the part the user left it on.
    if (!running && choiceParts().contains(m_focusBeforeDump.data()))
        m_focusBeforeDump->setFocus();
}

QList<QWidget*> Form1::choiceParts() const
{
    return {Command1, List1, cboPort, Text1};
}

QString Form1::text() const
{
    return Text1->text();
}

void Form1::setText(const QString& text)
{
    Text1->setText(text);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Text1_Click();
    if (watched == Text1 && event->type() == QEvent::KeyPress &&
        runsTargetSelection(*static_cast<QKeyEvent*>(event))) {
        Text1_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keyboard users choose the target as a click does: with Enter, or with Space in an
// empty field. Once a name stands there Space is part of it, as file names may hold
// spaces.
bool Form1::runsTargetSelection(const QKeyEvent& key) const
{
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
           (key.key() == Qt::Key_Space && Text1->text().isEmpty());
}

void Form1::Form_Terminate()
{
    Q_EMIT terminated();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Terminate();
}
