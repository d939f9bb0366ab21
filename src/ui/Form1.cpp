#include "Form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("TI92's BREVIN for Graphlink (v0.1)"));

    Text1 = new QLineEdit(this);
    cboPort = new QComboBox(this);
    for (int port = 1; port <= 4; ++port)
        cboPort->addItem(QStringLiteral("COM %1").arg(port), port);
    cboPort->setCurrentIndex(-1);
    List1 = new QListWidget(this);
    List1->addItem(QStringLiteral("ROM v1.x : 1 MB"));
    List1->addItem(QStringLiteral("ROM v2.x : 2 MB"));
    List1->setCurrentRow(-1);
    Command1 = new QPushButton(QStringLiteral("Do the Brevin"), this);
    Command1->setAutoDefault(false);
    Label5 = new QLabel(this);
    Label6 = new QLabel(QStringLiteral("Choose Destination for ROM file :"), this);
    Label4 = new QLabel(QStringLiteral("COM Port Number :"), this);
    Label2 = new QLabel(QStringLiteral("ROM size :"), this);
    Image1 = new QLabel(this);

    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::setHandlers(std::function<void()> command1Click, std::function<void()> text1Click,
                        std::function<QString()> workFileName)
{
    m_command1Click = std::move(command1Click);
    m_text1Click = std::move(text1Click);
    m_workFileName = std::move(workFileName);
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
    if (index < 4)
        return {index, {}};
    return {index, cboPort->itemData(index).toString()};
}

int Form1::sizeChoice() const
{
    return List1->currentRow();
}

QString Form1::targetName() const
{
    return Text1->text();
}

QString Form1::workFileName() const
{
    return m_workFileName ? m_workFileName() : QString();
}

void Form1::setDumpRunning(bool running)
{
    m_dumpRunning = running;
    // The target is read again when unpacking starts; it must not change meanwhile.
    Text1->setReadOnly(running);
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
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    Q_EMIT terminated();
}
