// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/SystemTexts.h"
#include "dump/ProgressTexts.h"
#include "files/RomSizes.h"
#include "ui/Form1.h"
#include "ui/Form2.h"

#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <memory>

// Every text a label can show, laid out in the label's own font, alignment and
// wrapping, must stand whole inside the label's box, clear of the texts of the other
// labels and of the input parts that stand above it.

namespace {

// The longest elapsed times the clock writes without a time of day: ten hours, a
// hundred hours, and the count where a float stops counting.
constexpr qint64 kLongElapsed[] = {36000, 359999, 16777217};

// Every time of day the clock can write, in a 24-hour and a 12-hour regional format.
QStringList timeTexts()
{
    QStringList texts;
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        for (qint32 t = 0; t <= 35999; ++t)
            texts.append(ProgressTexts::timeText(*ProgressTexts::split(t), locale));
    }
    return texts;
}

// The texts each label can show; a caption that never changes is the one it shows.
QStringList textsOf(const QString& window, const QString& label, const QLabel& part)
{
    if (window == u"Form1" || label == u"Label3")
        return {part.text()};
    if (label == u"Label1") {
        return {SystemText::waitingForCalculator(), SystemText::connected(),
                SystemText::converting(), SystemText::done()};
    }
    if (label == u"Label2") {
        QStringList texts;
        for (const RomSize& rom : kRomSizes) {
            const auto size = float(rom.bytes);
            for (float position : {0.f, 7.f, 999999.f, 1048576.f, size})
                texts.append(ProgressTexts::positionText(qMin(position, size), size));
        }
        return texts;
    }
    const QString unknown = ProgressTexts::unknownTime.toString();
    if (label == u"Label5") {
        QStringList texts = timeTexts();
        for (qint64 t : kLongElapsed)
            texts.append(ProgressTexts::longElapsedText(t));
        texts.append(unknown);
        return texts;
    }
    if (label == u"Label4") {
        QStringList texts = timeTexts();
        texts.append(unknown);
        for (QString& text : texts)
            text.prepend(fromEngine(DumpTexts::timeToGoCaption()));
        return texts;
    }
    return {};
}

// The labels whose texts are read. Form1's Label5 reaches past the window's edge, which
// cuts its end off on purpose; Form2's ErrorText is one pixel wide so that its text is
// never read.
QMap<QString, QLabel*> readLabels(QWidget& window)
{
    QMap<QString, QLabel*> labels;
    if (auto* form1 = qobject_cast<Form1*>(&window)) {
        labels = {{QStringLiteral("Label6"), form1->Label6},
                  {QStringLiteral("Label4"), form1->Label4},
                  {QStringLiteral("Label2"), form1->Label2}};
    } else if (auto* form2 = qobject_cast<Form2*>(&window)) {
        labels = {{QStringLiteral("Label1"), form2->Label1},
                  {QStringLiteral("Label2"), form2->Label2},
                  {QStringLiteral("Label3"), form2->Label3},
                  {QStringLiteral("Label4"), form2->Label4},
                  {QStringLiteral("Label5"), form2->Label5}};
    }
    return labels;
}

// Where the label draws text, in its window's coordinates: across, the advance of its
// characters (spaces included: they keep neighbouring texts apart); down, from the top
// of the first line's glyphs to the bottom of the last line's.
QRect textRect(const QLabel& label, const QString& text)
{
    int flags = int(label.alignment());
    if (label.wordWrap())
        flags |= Qt::TextWordWrap;
    const QFontMetrics metrics = label.fontMetrics();
    QRect rect = metrics.boundingRect(label.contentsRect(), flags, text);
    const QRect ink = metrics.tightBoundingRect(text); // relative to the baseline
    rect.setTop(rect.top() + metrics.ascent() + ink.top());
    rect.setBottom(rect.bottom() - metrics.descent() + ink.bottom());
    return rect.translated(label.pos());
}

// The area all of a label's texts take; misfit tells the first text that leaves the box.
QRect textArea(const QLabel& label, const QStringList& texts, QString* misfit)
{
    QRect area;
    for (const QString& text : texts) {
        const QRect rect = textRect(label, text);
        area |= rect;
        if (misfit->isEmpty() && !label.geometry().contains(rect)) {
            const QRect box = label.geometry();
            *misfit = QStringLiteral("\"%1\" takes %2x%3 px at (%4,%5), the box is %6x%7 at "
                                     "(%8,%9)")
                          .arg(text)
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(box.width())
                          .arg(box.height())
                          .arg(box.x())
                          .arg(box.y());
        }
    }
    return area;
}

struct Measured
{
    QRect area;
    QString misfit;
};

// Measured once per label: the windows are built alike for every row.
const Measured& measure(const QString& window, const QString& name, const QLabel& label)
{
    static QHash<QString, Measured> measured;
    const QString key = window + u'.' + name;
    if (!measured.contains(key)) {
        Measured m;
        m.area = textArea(label, textsOf(window, name, label), &m.misfit);
        measured.insert(key, m);
    }
    return measured[key];
}

std::unique_ptr<QWidget> makeWindow(const QString& name)
{
    if (name == u"Form1")
        return std::make_unique<Form1>();
    static DumpState state; // outlives every window made here
    return std::make_unique<Form2>(state);
}

} // namespace

class TestTextsFit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTextFitsItsLabel_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("label");
        for (const char* label : {"Label6", "Label4", "Label2"})
            QTest::addRow("Form1 %s", label) << "Form1" << label;
        for (const char* label : {"Label1", "Label2", "Label3", "Label4", "Label5"})
            QTest::addRow("Form2 %s", label) << "Form2" << label;
    }

    void everyTextFitsItsLabel()
    {
        QFETCH(QString, window);
        QFETCH(QString, label);
        const std::unique_ptr<QWidget> form = makeWindow(window);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QMap<QString, QLabel*> labels = readLabels(*form);
        const QLabel* part = labels.value(label);
        QVERIFY(part);

        const auto& [area, misfit] = measure(window, label, *part);
        QVERIFY2(misfit.isEmpty(), qPrintable(label + QStringLiteral(": ") + misfit));

        for (auto other = labels.cbegin(); other != labels.cend(); ++other) {
            if (other.key() == label)
                continue;
            const QRect otherArea = measure(window, other.key(), **other).area;
            QVERIFY2(
                !area.intersects(otherArea),
                qPrintable(QStringLiteral("%1's texts run into %2's").arg(label, other.key())));
        }
        // The parts the user works with are drawn over the labels.
        for (QObject* child : form->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !qobject_cast<QLabel*>(widget) && widget->isVisible() &&
                form->children().indexOf(child) > form->children().indexOf(part))
                QVERIFY2(!area.intersects(widget->geometry()),
                         qPrintable(label + QStringLiteral(" is covered by ") +
                                    widget->metaObject()->className()));
        }
    }
};

QTEST_MAIN(TestTextsFit)
#include "test_texts_fit.moc"
