// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/Form2Loader.h"
#include "ui/ProgressBar.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// Checks the progress window Form2 against fixed expectations: its size and layout, its starting
// values, the texts a clock tick works out, and how its bars follow the dump's state. A test makes
// a DumpState, attaches a Form2 to it, changes the state or runs a tick, and reads the form's
// public widgets back. The tables kParts and members() are paired by index, so they have to change
// together. The later tests turn to timing, to the pixels drawn and to what closing the window
// sends out.
struct PartLayout
{
    QString name;
    QRect twips;
};

// Every part in creation order, with its place in twips.
const QList<PartLayout> kParts = {
    {QStringLiteral("ProgressBar2"), {4440, 720, 30, 255}},
    {QStringLiteral("Timer1"), {}},
    {QStringLiteral("ProgressBar1"), {0, 720, 4215, 255}},
    {QStringLiteral("Label5"), {3240, 0, 1215, 255}},
    {QStringLiteral("Label4"), {2160, 360, 2535, 255}},
    {QStringLiteral("Label3"), {2160, 0, 1335, 255}},
    {QStringLiteral("ErrorText"), {960, 0, 15, 135}},
    {QStringLiteral("Label2"), {120, 360, 1935, 255}},
    {QStringLiteral("Label1"), {120, 0, 1815, 495}},
};

// The members in the same order as kParts.
QObjectList members(Form2& form)
{
    return {form.ProgressBar2, form.Timer1,    form.ProgressBar1, form.Label5, form.Label4,
            form.Label3,       form.ErrorText, form.Label2,       form.Label1};
}

// Finds a member by its kParts name, using the index in that list as the index into members(). An
// unknown name gives null, which layout() catches before it touches the widget.
QObject* part(Form2& form, const QString& name)
{
    for (qsizetype i = 0; i < kParts.size(); ++i) {
        if (kParts[i].name == name)
            return members(form)[i];
    }
    return nullptr;
}

// A twip is 1/1440 inch, so at 96 DPI 15 twips make one pixel: ProgressBar1, 4215 twips wide,
// comes to 281 pixels.
QRect pixels(const QRect& twips, qreal dpi)
{
    return Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height(), dpi);
}

} // namespace

// QTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the rows for the test of the same name. The tests share no form or state, so one can be moved or
// removed without touching the rest.
class TestForm2 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the other slots. German groups digits with dots, so an expected text such
    // as "700/1048576" also proves that the counts are written without grouping.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void window()
    {
        // The state is declared before the form so that it is destroyed after it; the form is
        // built on a reference to it. The other tests keep this order too.
        DumpState state;
        Form2 form(state);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), u"Connection");
        QCOMPARE(form.windowType(), Qt::Tool);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The client area is 4785 x 960 twips, 319 x 64 pixels at 96 DPI. Equal minimum and
        // maximum sizes are what keep the user from resizing the window.
        const QSize client = pixels({0, 0, 4785, 960}, form.logicalDpiY()).size();
        QCOMPARE(form.size(), client);
        QCOMPARE(form.minimumSize(), client);
        QCOMPARE(form.maximumSize(), client);
    }

    void creationOrder()
    {
        DumpState state;
        Form2 form(state);
        // QObject lists children in the order they were added, so this pins the creation order and
        // also fails if the form gains a child that members() does not name.
        QCOMPARE(form.children(), members(form));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        for (const PartLayout& layout : kParts) {
            // Timer1 is no widget and has no place, so the cast in layout() would give null for
            // it.
            if (layout.name != u"Timer1")
                QTest::newRow(qPrintable(layout.name)) << layout.name << layout.twips;
        }
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        DumpState state;
        Form2 form(state);
        auto* widget = qobject_cast<QWidget*>(part(form, name));
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), pixels(twips, widget->logicalDpiY()));
        // The form itself is never shown here; isHidden() tells whether the part was hidden
        // explicitly, which isVisible() could not tell apart from a hidden parent.
        QVERIFY(!widget->isHidden());
    }

    void loadValues()
    {
        DumpState state;
        Form2 form(state);
        for (ProgressBar* bar : {form.ProgressBar1, form.ProgressBar2}) {
            QCOMPARE(bar->Min(), 0.f);
            QCOMPARE(bar->Max(), 100.f);
            QCOMPARE(bar->Value(), 0.f);
        }
        // The clock is loaded with its one-second interval but stands still until the state starts
        // it.
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 1000);
        QCOMPARE(form.Label3->text(), u"Time elapsed : ");
        QCOMPARE(form.ErrorText->text(), u"ErrorText");
        for (QLabel* empty : {form.Label1, form.Label2, form.Label4, form.Label5})
            QVERIFY(empty->text().isEmpty());
        QCOMPARE(form.font(), Form1().font()); // the same narrow font in both windows
    }

    void tick_data()
    {
        QTest::addColumn<float>("counter");
        QTest::addColumn<float>("position");
        QTest::addColumn<float>("imageSize");
        QTest::addColumn<float>("counterAfter");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("label5");
        QTest::addColumn<QString>("label4");
        // The elapsed time shown is one second more than the count after the tick: count 0 becomes
        // 1 and the label reads 2 seconds. At position 0 there is no rate to estimate from, hence
        // the dashes.
        QTest::newRow("first tick, position 0") << 0.f << 0.f << 1048576.f << 1.f << "0/1048576"
                                                << "00:00:02"
                                                << "Time to go : --:--:--";
        // The estimate is elapsed * size / position - elapsed, cut to whole seconds: 2 * 1048576 /
        // 700 - 2 = 2993.9, shown as 00:49:53.
        QTest::newRow("700 of 1 MB") << 0.f << 700.f << 1048576.f << 1.f << "700/1048576"
                                     << "00:00:02"
                                     << "Time to go : 00:49:53";
        QTest::newRow("560 of 2 MB") << 0.f << 560.f << 2097152.f << 1.f << "560/2097152"
                                     << "00:00:02"
                                     << "Time to go : 02:04:47";
        // 2 * 1048576 / 7 - 2 is about 299591 seconds, far over the 36000 at which the estimate
        // turns to dashes.
        QTest::newRow("7 of 1 MB: estimate beyond 10 h")
            << 0.f << 7.f << 1048576.f << 1.f << "7/1048576"
            << "00:00:02"
            << "Time to go : --:--:--";
        QTest::newRow("position = size")
            << 41.f << 2097152.f << 2097152.f << 42.f << "2097152/2097152"
            << "00:00:43"
            << "Time to go : 00:00:00";
        // Half way, the time to go equals the time elapsed. Here both are 35999 seconds, the last
        // value below ten hours; one second more, in the next row, leaves the elapsed time
        // readable and dashes the estimate.
        QTest::newRow("last elapsed, half way")
            << 35997.f << 524288.f << 1048576.f << 35998.f << "524288/1048576"
            << "09:59:59"
            << "Time to go : 09:59:59";
        QTest::newRow("10 h elapsed, half way")
            << 35998.f << 524288.f << 1048576.f << 35999.f << "524288/1048576"
            << "10:00:00"
            << "Time to go : --:--:--";
        // 16777216 is 2^24, where a float can no longer hold the next whole number, so the count
        // stays put. The label still shows 16777217 seconds, 4660:20:17, so its extra second must
        // not be added in float.
        QTest::newRow("counter where a float stops counting")
            << 16777216.f << 524288.f << 1048576.f << 16777216.f << "524288/1048576"
            << "4660:20:17"
            << "Time to go : --:--:--";
    }

    void tick()
    {
        QFETCH(float, counter);
        QFETCH(float, position);
        QFETCH(float, imageSize);
        QFETCH(float, counterAfter);
        QFETCH(QString, label2);
        QFETCH(QString, label5);
        QFETCH(QString, label4);
        DumpState state;
        Form2 form(state);
        form.ProgressBar2->setMax(1000000);
        state.setElapsed(counter);
        state.setImageSize(imageSize);
        state.setPosition(position);

        // The handler is called directly, so the row's result does not depend on a running clock
        // or on real time passing.
        form.Timer1_Timer();

        QCOMPARE(form.ProgressBar2->Value(), counterAfter);
        QCOMPARE(form.Label2->text(), label2);
        QCOMPARE(form.Label5->text(), label5);
        QCOMPARE(form.Label4->text(), label4);
        QCOMPARE(form.ProgressBar1->Value(), position);
        QCOMPARE(form.ProgressBar1->Max(), imageSize);
    }

    void clockTicksRunTheHandler()
    {
        DumpState state;
        Form2 form(state);
        // The timeout signal is private to QTimer and cannot be emitted from here, so it is
        // invoked by name. In the same thread the connected handler runs before the call returns.
        QVERIFY(QMetaObject::invokeMethod(form.Timer1, "timeout"));
        QCOMPARE(form.ProgressBar2->Value(), 1.f);
    }

    // While a dump runs, the count is the dump's clock read at each tick: a tick the event
    // loop missed takes nothing from the time, and the conversion counts from 0 again.
    void theCountFollowsTheDumpsClock()
    {
        using Clock = DumpState::Clock;
        DumpState state;
        Form2 form(state);
        const Clock::time_point start = Clock::now();
        state.startClock(start);
        // The count is the nearest whole second: 0.96 s gives 1 and 7.02 s gives 7. Cutting off
        // would give 0 for the first, rounding up 8 for the second.
        state.tick(start + std::chrono::milliseconds(960));
        QCOMPARE(form.ProgressBar2->Value(), 1.f);
        state.tick(start + std::chrono::milliseconds(7020));
        QCOMPARE(form.ProgressBar2->Value(), 7.f);
        state.restartCount(start + std::chrono::seconds(60));
        QCOMPARE(form.ProgressBar2->Value(), 0.f);
        // 61.03 s after the start is 1.03 s after the restart, so the count is 1 and not 61.
        state.tick(start + std::chrono::milliseconds(61030));
        QCOMPARE(form.ProgressBar2->Value(), 1.f);
        // Without a dump's clock, a tick counts one more.
        state.stopClock();
        // The hour handed in is ignored once the clock is stopped: the count goes from 1 to 2.
        state.tick(start + std::chrono::hours(1));
        QCOMPARE(form.ProgressBar2->Value(), 2.f);
    }

    void enablingARunningClockKeepsItsRhythm()
    {
        DumpState state;
        Form2 form(state);
        state.startClock();
        QTimer* clock = form.Timer1;
        QVERIFY(clock->isActive());
        // A restart would put the next tick a whole second (less 5 % coarse slack) away.
        QThread::msleep(200);
        state.startClock();
        QVERIFY(clock->isActive());
        // After 200 ms about 800 of the 1000 ms are left, while a restarted clock would have at
        // least 950, so 900 separates the two cases.
        QVERIFY(clock->remainingTime() < 900);
    }

    void theWindowIsMadeHiddenAtTheFirstChangeAndFollowsTheState()
    {
        DumpState state;
        int made = 0;
        // The loader gets a factory instead of a form, which lets the test count how often, and
        // when, a window is made.
        Form2Loader loader(state, [&] {
            ++made;
            return std::make_unique<Form2>(state);
        });
        QCOMPARE(made, 0);
        state.setErrorText(QStringLiteral("Please choose a ROM size."));
        QCOMPARE(made, 1);
        Form2& form = loader.form();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.ErrorText->text(), QStringLiteral("Please choose a ROM size."));

        state.setImageSize(1048576);
        state.setPosition(700);
        state.setStatus(QStringLiteral("Connected..."));
        state.show();
        QCOMPARE(made, 1);
        QVERIFY(form.isVisible());
        QCOMPARE(form.ProgressBar1->Value(), 700.f);
        QCOMPARE(form.ProgressBar1->Max(), 1048576.f);
        // A bare Form2 loads this bar with a maximum of 100; following the state has raised it.
        QCOMPARE(form.ProgressBar2->Max(), 1000000.f);
        QCOMPARE(form.Label1->text(), QStringLiteral("Connected..."));
    }

    void theDrawnBarTrailsByLessThanAPixelAndReachesItsEnds()
    {
        DumpState state;
        Form2 form(state);
        form.show();
        ProgressBar& bar = *form.ProgressBar1;
        const float size = 2097152;
        bar.setMax(size);
        // Position units per pixel of width. With a bar 281 pixels wide this is about 7463, so the
        // steps of 679 below put some eleven positions within each pixel.
        const double perPixel = size / bar.width();
        for (float position = 7; position < size; position += 7 * 97) {
            bar.setValue(position);
            // Value() must keep the exact position, while value(), the whole number the bar is
            // drawn from, may lag behind it.
            QCOMPARE(bar.Value(), position);
            QVERIFY(std::abs(bar.value() - position) < perPixel);
        }
        bar.setValue(size);
        QCOMPARE(bar.value(), static_cast<int>(size));
        bar.setValue(0); // the next dump starts from an empty bar
        QCOMPARE(bar.value(), 0);
    }

    void theBarOnScreenFollowsBlockByBlock()
    {
        DumpState state;
        Form2 form(state);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ProgressBar& bar = *form.ProgressBar1;
        const float size = 2097152;
        bar.setMax(size);
        // The window's edge cuts the bar's last row off.
        const QRect shown = bar.geometry() & form.rect();
        const auto onScreen = [&] {
            return form.screen()
                ->grabWindow(form.winId(), shown.x(), shown.y(), shown.width(), shown.height())
                .toImage();
        };
        const auto drawn = [&] {
            // The rectangle is moved from window to bar coordinates, and the image brought to
            // RGB32 because QImage's comparison also fails on differing formats.
            return bar.grab(shown.translated(-bar.pos()))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Block by block through the first twentieth, pumping events after each as the
        // dump does: the screen must show what the bar draws for the value it holds
        // (which trails the position by less than a pixel).
        int blocks = 0;
        // A twentieth of the size is 104857.6, so the loop sends 14979 blocks and the bar grows by
        // about 14 pixels at 96 DPI.
        for (float position = 7; position < size / 20; position += 7) {
            bar.setValue(position);
            QCoreApplication::processEvents();
            // Grabbing the screen is slow, so one block in 64 is compared, some 234 in all.
            if (++blocks % 64 == 0)
                QVERIFY2(onScreen() == drawn(), qPrintable(QString::number(position)));
        }
    }

    void closingEndsTheProgram()
    {
        DumpState state;
        Form2 form(state);
        form.show();
        // The spy has to be connected before close(), since it records just the signals sent after
        // it was made.
        QSignalSpy terminated(&form, &Form2::terminated);
        QVERIFY(form.close());
        QCOMPARE(terminated.size(), 1);
    }
};

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
