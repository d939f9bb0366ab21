// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/ProgressTexts.h"

#include <QTest>

#include <limits>

using namespace ProgressTexts;

namespace {

// "h m s" of a split, or "none", so that a table row reads at a glance.
QString shown(std::optional<Parts> parts)
{
    if (!parts)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3").arg(parts->hours).arg(parts->minutes).arg(parts->seconds);
}

} // namespace

class TestProgressTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<qint32>("t");
        QTest::addColumn<QString>("parts");
        QTest::newRow("midnight") << 0 << "0 0 0";
        QTest::newRow("first tick") << 2 << "0 0 2";
        QTest::newRow("minute boundary") << 3599 << "0 59 59";
        QTest::newRow("hour boundary") << 3600 << "1 0 0";
        QTest::newRow("1 MB estimate") << 2993 << "0 49 53";
        QTest::newRow("2 MB estimate") << 7487 << "2 4 47";
        QTest::newRow("last within 16 bits") << 35999 << "9 59 59";
        QTest::newRow("10 h: hours x 3600 overflows") << 36000 << "none";
        QTest::newRow("far beyond") << std::numeric_limits<qint32>::max() << "none";
        QTest::newRow("negative") << -1 << "none";
        QTest::newRow("most negative") << std::numeric_limits<qint32>::min() << "none";
    }

    void split()
    {
        QFETCH(qint32, t);
        QFETCH(QString, parts);
        QCOMPARE(shown(ProgressTexts::split(t)), parts);
    }

    void remaining_data()
    {
        QTest::addColumn<qint32>("t");
        QTest::addColumn<float>("position");
        QTest::addColumn<float>("imageSize");
        QTest::addColumn<std::optional<qint32>>("r");
        using R = std::optional<qint32>;
        QTest::newRow("700 of 1 MB") << 2 << 700.f << 1048576.f << R(2993);
        QTest::newRow("560 of 2 MB") << 2 << 560.f << 2097152.f << R(7487);
        QTest::newRow("7 of 1 MB") << 2 << 7.f << 1048576.f << R(299591);
        QTest::newRow("done") << 500 << 2097152.f << 2097152.f << R(0);
        QTest::newRow("half way") << 35999 << 524288.f << 1048576.f << R(35999);
        QTest::newRow("position 0") << 2 << 0.f << 1048576.f << R();
        QTest::newRow("beyond 32 bits") << 35999 << 1.f << 2097152.f << R();
    }

    void remaining()
    {
        QFETCH(qint32, t);
        QFETCH(float, position);
        QFETCH(float, imageSize);
        QFETCH(std::optional<qint32>, r);
        QCOMPARE(ProgressTexts::remaining(t, position, imageSize), r);
    }

    void timeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << QLocale::c() << "00:49:53";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "00:49:53";
        QTest::newRow("US English")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "12:49:53 AM";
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
        QTest::newRow("days") << qint64(16777217) << "4660:20:17";
        QTest::newRow("negative") << qint64(-1) << "--:--:--";
    }

    void longElapsedText()
    {
        QFETCH(qint64, t);
        QFETCH(QString, text);
        QCOMPARE(ProgressTexts::longElapsedText(t), text);
    }

    void positionText() { QCOMPARE(ProgressTexts::positionText(700, 2097152), u"700/2097152"); }
};

QTEST_GUILESS_MAIN(TestProgressTexts)
#include "test_progress_texts.moc"
