// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Form2.h"

#include "about/SystemTexts.h"
#include "dump/DumpState.h"
#include "dump/ProgressTexts.h"
#include "ui/Accessibility.h"
#include "ui/InactiveText.h"
#include "ui/NeverPainted.h"
#include "ui/ProgressBar.h"
#include "ui/SmallFont.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The elapsed counter's bar spans a million seconds once a dump is under way.
constexpr float kElapsedCounterMax = 1000000;

// The counter as a 32-bit integer; nothing for a value no tick could have left.
std::optional<qint32> toInt32(float value)
{
    const double whole = std::nearbyint(static_cast<double>(value));
    if (!(whole >= std::numeric_limits<qint32>::min() &&
          whole <= std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(whole);
}

} // namespace

Form2::Form2(DumpState& state, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_state(state)
{
    setWindowTitle(QStringLiteral("Connection"));
    // The main window's font: at the toolkit's default "Time elapsed : " runs over the
    // elapsed time beside it.
    setFont(smallFont());
    keepTextWhenInactive(this);
    const qreal dpi = logicalDpiY();
    setFixedSize(Twips::toPixels(4785, dpi), Twips::toPixels(960, dpi));

    ProgressBar2 = new ProgressBar(this);
    Twips::place(ProgressBar2, 4440, 720, 30, 255);
    ProgressBar2->drawAsLine();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    ProgressBar1 = new ProgressBar(this);
    Twips::place(ProgressBar1, 0, 720, 4215, 255);
    Label5 = new QLabel(this);
    Twips::place(Label5, 3240, 0, 1215, 255);
    Label4 = new QLabel(this);
    Twips::place(Label4, 2160, 360, 2535, 255);
    Label3 = new QLabel(fromEngine(DumpTexts::timeElapsedCaption()), this);
    Twips::place(Label3, 2160, 0, 1335, 255);
    ErrorText = new QLabel(SystemText::errorTextAtLoad(), this);
    Twips::place(ErrorText, 960, 0, 15, 135);
    Label2 = new QLabel(this);
    Twips::place(Label2, 120, 360, 1935, 255);
    Label1 = new QLabel(this);
    Twips::place(Label1, 120, 0, 1815, 495);
    // The status line's box is two lines high: the longest status needs both.
    Label1->setWordWrap(true);
    // The one part that takes the focus: a screen reader speaks the status as the window
    // appears and each time it changes.
    Label1->setFocusPolicy(Qt::StrongFocus);
    for (QLabel* label : {Label5, Label4, Label3, ErrorText, Label2, Label1})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Label3's box reaches into Label5's: the time starts where the caption, trailing
    // space included, ends.
    const int captionEnd = Label3->x() + Label3->fontMetrics().horizontalAdvance(Label3->text());
    Label5->setContentsMargins(qMax(0, captionEnd - Label5->x()), 0, 0, 0);

    neverPaint(ErrorText);

    Accessibility::showAsFrame(this);
    Accessibility::readAsPercentage(ProgressBar1);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    // The elapsed counter is read through the elapsed time; the pending error text is
    // for the failure report, not for the user.
    Accessibility::hide(ProgressBar2);
    Accessibility::hide(ErrorText);
    Accessibility::readWithCaption(Label5, Label3);
    Accessibility::hide(Label3);

    connect(Timer1, &QTimer::timeout, this, &Form2::Timer1_Timer);

    // A window made while a dump runs shows where it stands.
    positionChanged();
    imageSizeChanged();
    elapsedChanged();
    statusChanged();
    errorTextChanged();
    if (m_state.clockRunning())
        clockStarted();
    if (m_state.isShown())
        shown();
    m_state.addView(*this);
}

Form2::~Form2()
{
    m_state.removeView(*this);
}

void Form2::Timer1_Timer()
{
    m_state.tick(DumpState::Clock::now());
    showFigures();
}

void Form2::showFigures()
{
    const std::optional<qint32> c = toInt32(m_state.elapsed());

    const float position = m_state.position();
    const float imageSize = m_state.imageSize();
    Label2->setText(ProgressTexts::positionText(position, imageSize));

    const std::optional<qint32> t =
        c && *c < std::numeric_limits<qint32>::max() ? std::optional(*c + 1) : std::nullopt;

    const QLocale locale;
    const auto elapsed = t ? ProgressTexts::split(*t) : std::nullopt;
    if (elapsed)
        Label5->setText(ProgressTexts::timeText(*elapsed, locale));
    else
        Label5->setText(t ? ProgressTexts::longElapsedText(*t)
                          : ProgressTexts::unknownTime.toString());

    const auto r = t ? ProgressTexts::remaining(*t, position, imageSize) : std::nullopt;

    const auto toGo = r ? ProgressTexts::split(*r) : std::nullopt;

    Label4->setText(
        fromEngine(DumpTexts::timeToGoCaption()) +
        (toGo ? ProgressTexts::timeText(*toGo, locale) : ProgressTexts::unknownTime.toString()));
}

void Form2::positionChanged()
{
    ProgressBar1->setValue(m_state.position());
}

void Form2::imageSizeChanged()
{
    ProgressBar1->setMax(m_state.imageSize());
}

void Form2::elapsedChanged()
{
    ProgressBar2->setValue(m_state.elapsed());
}

void Form2::statusChanged()
{
    Label1->setText(m_state.status());
    Accessibility::announce(Label1);
}

void Form2::errorTextChanged()
{
    ErrorText->setText(m_state.errorText());
}

void Form2::clockStarted()
{
    if (!Timer1->isActive()) // restarting would reset its one-second rhythm
        Timer1->start();
}

void Form2::clockStopped()
{
    Timer1->stop();
    // The last figures: the whole image, nothing left to go.
    showFigures();
}

void Form2::shown()
{
    ProgressBar2->setMax(kElapsedCounterMax);
    show();
    // The window the user now waits on takes the keyboard, and with it the screen
    // reader's attention: the status line is what it reads first and again at each change.
    activateWindow();
    Label1->setFocus(Qt::ActiveWindowFocusReason);
}

void Form2::Form_Terminate()
{
    Q_EMIT terminated();
}

void Form2::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Terminate();
}
