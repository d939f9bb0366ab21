// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/ProgressTexts.h"

#include <QTime>

namespace ProgressTexts {

namespace {

// A single-precision number's text: up to seven significant digits.
QString numberText(float value)
{
    // Seven digits write 1048576 in full; the default of six would give 1.04858e+06.
    return QString::number(static_cast<double>(value), 'g', 7);
}

} // namespace

QString timeFormat(const QLocale& locale)
{
    // Only the long format has seconds, and it ends or starts with a zone ("t").
    QString format = locale.timeFormat(QLocale::LongFormat);
    qsizetype begin = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A t between quotes is literal text, not a zone. A doubled quote flips the flag twice and
        // so changes nothing.
        if (format[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && format[i] == u't') {
            begin = i;
            break;
        }
    }
    if (begin < 0)
        return format;
    qsizetype end = begin;
    while (end < format.size() && format[end] == u't')
        ++end;
    // Brackets go together with the zone they enclose, or an empty pair would stay behind. In
    // "HH:mm:ss (t)" the range grows from 10..11 to 9..12, and the loop below moves its start to
    // 8, leaving "HH:mm:ss".
    if (begin > 0 && end < format.size() &&
        ((format[begin - 1] == u'(' && format[end] == u')') ||
         (format[begin - 1] == u'[' && format[end] == u']'))) {
        --begin;
        ++end;
    }
    while (begin > 0 && (format[begin - 1].isSpace() || format[begin - 1] == u','))
        --begin;
    // A leading zone has its separator behind it: "t HH:mm:ss" must not keep the space.
    if (begin == 0) {
        while (end < format.size() && format[end].isSpace())
            ++end;
    }
    format.remove(begin, end - begin);
    return format;
}

QString timeText(const Parts& parts, const QLocale& locale)
{
    return locale.toString(QTime(parts.hours, parts.minutes, parts.seconds), timeFormat(locale));
}

QString longElapsedText(qint64 t)
{
    if (t < 0)
        return unknownTime.toString();
    // Hours are neither wrapped nor padded: 3725 gives 1:02:05 and 360000 gives 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

QString positionText(float position, float imageSize)
{
    return numberText(position) + u'/' + numberText(imageSize);
}

} // namespace ProgressTexts
