// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/DumpState.h"
#include "screenshots/DarkPalette.h"
#include "ui/Banner.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/ProgressBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cmath>

// The windows as they are drawn: run once per screen this suite knows (QT_SCALE_FACTOR 1,
// 1.25, 1.5 and 2, and a 144 dpi screen), in Qt's light palette and a dark one.

namespace {

double relativeLuminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// WCAG's contrast ratio, 1 to 21.
double contrast(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage render(QWidget& window)
{
    QApplication::processEvents();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A part's box in the window's picture, in device pixels.
QRect deviceRect(const QWidget& part, qreal ratio)
{
    const QRectF box(part.geometry());
    return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
}

// Where the caption's text lies: the pixels that change when it is drawn.
struct Ink
{
    double textContrast = 21; // of the palette's text colour against what lies under it
    double drawnContrast = 1; // of the best-inked pixel against what lies under it
    int pixels = 0;
};

Ink inkOf(QWidget& form, QLabel* caption, qreal ratio, QPalette::ColorGroup group)
{
    const QImage with = render(form);
    caption->hide();
    const QImage without = render(form);
    caption->show();
    const QRgb text = caption->palette().color(group, QPalette::WindowText).rgb();
    Ink ink;
    const QRect box = deviceRect(*caption, ratio) & with.rect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb drawn = with.pixel(x, y);
            const QRgb under = without.pixel(x, y);
            if (drawn == under)
                continue;
            ++ink.pixels;
            ink.textContrast = std::min(ink.textContrast, contrast(text, under));
            ink.drawnContrast = std::max(ink.drawnContrast, contrast(drawn, under));
        }
    }
    return ink;
}

} // namespace

class TestRendering final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void captionsReadInLightAndDarkPalettes_data();
    void captionsReadInLightAndDarkPalettes();
    void theNoticeEndsBeforeTheWindowsEdge();
    void theSecondsCounterShows_data();
    void theSecondsCounterShows();
    void bannerIsPaintedForTheScreen();
    void errorTextNeverPaints();
    void framesStayWholeInsideTheirWindows();
    void progressBarStaysWholeInsideItsWindow();

private:
    qreal m_ratio = 1;
};

void TestRendering::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    m_ratio = form.devicePixelRatioF();
    qInfo("device pixel ratio %g, %d dpi", m_ratio, form.logicalDpiY());
}

// Active, and inactive: during a dump the progress window is the active one, and some
// themes dim an inactive window's text (the dark palette here does).
void TestRendering::captionsReadInLightAndDarkPalettes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("caption");
    for (const bool dark : {false, true}) {
        for (const bool active : {true, false}) {
            for (const char* caption :
                 {"Form1 Label4", "Form1 Label2", "Form1 Label6", "Form2 Label1", "Form2 Label3"})
                QTest::addRow("%s %s %s", dark ? "dark" : "light", active ? "active" : "inactive",
                              caption)
                    << dark << active << caption;
        }
    }
}

void TestRendering::captionsReadInLightAndDarkPalettes()
{
    QFETCH(bool, dark);
    QFETCH(bool, active);
    QFETCH(QString, caption);
    const QPalette before = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    Form1 form1;
    DumpState state;
    state.setStatus(QStringLiteral("Connected..."));
    Form2 form2(state);
    QWidget& form = caption.startsWith(u"Form1") ? static_cast<QWidget&>(form1) : form2;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget elsewhere; // the window that is active instead
    QWidget& activeOne = active ? form : elsewhere;
    activeOne.show();
    activeOne.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &activeOne);
    QLabel* label = caption == u"Form1 Label4"   ? form1.Label4
                    : caption == u"Form1 Label2" ? form1.Label2
                    : caption == u"Form1 Label6" ? form1.Label6
                    : caption == u"Form2 Label1" ? form2.Label1
                                                 : form2.Label3;
    const Ink ink = inkOf(form, label, m_ratio, active ? QPalette::Active : QPalette::Inactive);
    QApplication::setPalette(before);
    QVERIFY(ink.pixels > 20);
    QVERIFY2(ink.textContrast >= 4.5, qPrintable(QString::number(ink.textContrast)));
    QVERIFY2(ink.drawnContrast >= 4.5, qPrintable(QString::number(ink.drawnContrast)));
}

// The notice's box reaches past the window's edge, which cuts it; its text must not be.
void TestRendering::theNoticeEndsBeforeTheWindowsEdge()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage with = render(form);
    form.Label5->hide();
    const QImage without = render(form);
    form.Label5->show();
    int inkEnd = -1;
    for (int x = 0; x < with.width(); ++x)
        for (int y = 0; y < with.height(); ++y)
            if (with.pixel(x, y) != without.pixel(x, y))
                inkEnd = x;
    QVERIFY(inkEnd > 0);
    // At least a pixel of ground after the last ink, as the eye needs to see an end.
    QVERIFY2(inkEnd < with.width() - qCeil(2 * m_ratio),
             qPrintable(QStringLiteral("ink to column %1 of %2").arg(inkEnd).arg(with.width())));
}

// The two-pixel counter beside the progress bar stands out from the window's ground in
// both palettes, as a line drawn for the eye does (3:1).
void TestRendering::theSecondsCounterShows_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestRendering::theSecondsCounterShows()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    DumpState state;
    Form2 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage window = render(form);
    QApplication::setPalette(before);
    const QRect counter = deviceRect(*form.ProgressBar2, m_ratio) & window.rect();
    const QRgb ground = window.pixel(counter.left() - qCeil(4 * m_ratio), counter.center().y());
    const QRgb drawn = window.pixel(counter.center());
    QVERIFY2(contrast(drawn, ground) >= 3, qPrintable(QStringLiteral("%1 on %2: %3")
                                                          .arg(drawn, 0, 16)
                                                          .arg(ground, 0, 16)
                                                          .arg(contrast(drawn, ground))));
}

void TestRendering::bannerIsPaintedForTheScreen()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage banner = form.Image1->picture();
    const QSizeF expected = QSizeF(328, 91) * form.logicalDpiY() / 96.0 * m_ratio;
    QCOMPARE(banner.size(), expected.toSize());
    QCOMPARE(banner.devicePixelRatio(), m_ratio);
    // Shown pixel for pixel: above the first caption standing over it, the window's
    // picture holds the banner unscaled.
    const QImage window = render(form);
    const QRect free(0, 0, banner.width(), int(form.Label4->y() * m_ratio));
    QCOMPARE(window.copy(free), banner.convertToFormat(QImage::Format_RGB32).copy(free));
}

void TestRendering::errorTextNeverPaints()
{
    DumpState state;
    Form2 form(state);
    form.Label1->setText(QStringLiteral("Connected..."));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage with = render(form);
    form.ErrorText->hide();
    const QImage without = render(form);
    form.ErrorText->show();
    const QRect status = deviceRect(*form.Label1, m_ratio) & with.rect();
    QCOMPARE(with.copy(status), without.copy(status));
    QVERIFY(form.ErrorText->isVisible());
    QCOMPARE(form.ErrorText->text(), QStringLiteral("ErrorText"));
}

void TestRendering::framesStayWholeInsideTheirWindows()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage window = render(form);
    // Each framed part shows its frame's bottom line within the last two rows of its box
    // (the last may be shared with what lies below): one of them stands out from the
    // part's inside just above.
    for (QWidget* part :
         std::initializer_list<QWidget*>{form.List1, form.cboPort, form.Text1, form.Command1}) {
        const QRect box = deviceRect(*part, m_ratio);
        QVERIFY2(window.rect().contains(box), part->metaObject()->className());
        const int x = qRound((part->x() + part->width() / 3.0) * m_ratio);
        const int top = qCeil(part->y() * m_ratio);
        const int bottom = qFloor((part->y() + part->height()) * m_ratio) - 1;
        const QRgb inside = window.pixel(x, bottom - 1 - qCeil(2 * m_ratio));
        QVERIFY(contrast(window.pixel(x, top), inside) >= 1.3); // the top line, for scale
        const bool whole = contrast(window.pixel(x, bottom), inside) >= 1.3 ||
                           contrast(window.pixel(x, bottom - 1), inside) >= 1.3;
        QVERIFY2(whole, qPrintable(QStringLiteral("%1: inside %2, bottom rows %3 %4")
                                       .arg(QString::fromLatin1(part->metaObject()->className()))
                                       .arg(inside, 0, 16)
                                       .arg(window.pixel(x, bottom - 1), 0, 16)
                                       .arg(window.pixel(x, bottom), 0, 16)));
    }
}

void TestRendering::progressBarStaysWholeInsideItsWindow()
{
    DumpState state;
    Form2 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage window = render(form);
    ProgressBar* bar = form.ProgressBar1;
    const int x = qRound((bar->x() + bar->width() / 2) * m_ratio);
    const int top = qRound(bar->y() * m_ratio);
    const int last = window.height() - 1;
    // The frame's bottom line is the last row of the window, coloured as its top line.
    const QRgb topLine = window.pixel(x, top);
    const QRgb background = window.pixel(x, top - 2);
    QVERIFY(contrast(topLine, background) > 1.2);
    QVERIFY2(
        contrast(window.pixel(x, last), topLine) < 1.2,
        qPrintable(
            QStringLiteral("%1 against %2").arg(window.pixel(x, last), 0, 16).arg(topLine, 0, 16)));
}

QTEST_MAIN(TestRendering)
#include "test_rendering.moc"
