// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/ProgressTexts.h"

#include <QTest>

using namespace ProgressTexts;

// Locales and times are passed in as fixed values, so the settings of the machine running the
// tests do not decide the clock texts.
class TestProgressTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << QLocale::c() << "00:49:53";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "00:49:53";
        // Hour 0 is 12 AM on a twelve-hour clock.
        QTest::newRow("US English")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "12:49:53 AM";
        // This locale and the next two place a time zone differently in their long time format.
        // Wherever it stands, it must go without leaving brackets, commas or spaces behind.
        QTest::newRow("zone in brackets") << QLocale(QLocale::Catalan, QLocale::Spain) << "0:49:53";
        QTest::newRow("zone first") << QLocale(QLocale::Cantonese, QLocale::China) << "00:49:53";
        QTest::newRow("zone after comma")
            << QLocale(QLocale::Belarusian, QLocale::Belarus) << "00:49:53";
    }

    void timeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(ProgressTexts::timeText({0, 49, 53}, locale), text);
    }

    void longElapsedText_data()
    {
        QTest::addColumn<qint64>("t");
        QTest::addColumn<QString>("text");
        QTest::newRow("10 h") << qint64(36000) << "10:00:00";
        QTest::newRow("10 h 5 s") << qint64(36005) << "10:00:05";
        // Hours run on past a day: 4660 * 3600 = 16776000, and the remaining 1217 s are 20 min 17
        // s. The value is 2^24 + 1, which a 32-bit float would round to end in :16.
        QTest::newRow("days") << qint64(16777217) << "4660:20:17";
        QTest::newRow("negative") << qint64(-1) << "--:--:--";
    }

    void longElapsedText()
    {
        QFETCH(qint64, t);
        QFETCH(QString, text);
        QCOMPARE(ProgressTexts::longElapsedText(t), text);
    }

    // Plain digits, with no grouping of thousands.
    void positionText() { QCOMPARE(ProgressTexts::positionText(700, 2097152), u"700/2097152"); }
};

QTEST_GUILESS_MAIN(TestProgressTexts)
#include "test_progress_texts.moc"
