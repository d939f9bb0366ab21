// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/ProgressTexts.h"

#include <QTime>

#include <cmath>
#include <limits>

namespace ProgressTexts {

namespace {

bool fits16(qint64 value)
{
    return value >= std::numeric_limits<qint16>::min() &&
           value <= std::numeric_limits<qint16>::max();
}

bool fits32(double value)
{
    return value >= std::numeric_limits<qint32>::min() &&
           value <= std::numeric_limits<qint32>::max();
}

// A single-precision number's text: up to seven significant digits.
QString numberText(float value)
{
    return QString::number(static_cast<double>(value), 'g', 7);
}

} // namespace

std::optional<Parts> split(qint32 t)
{
    // A negative time passes the 16-bit checks but is no time of day.
    if (t < 0)
        return std::nullopt;
    const qint64 hours = t / 3600;
    const qint64 hoursInMinutes = hours * 60;
    if (!fits16(hours) || !fits16(hoursInMinutes))
        return std::nullopt;
    const qint64 minutes = t / 60 - hoursInMinutes;
    const qint64 minutesInSeconds = minutes * 60;
    const qint64 hoursInSeconds = hours * 3600;
    if (!fits16(minutes) || !fits16(minutesInSeconds) || !fits16(hoursInSeconds))
        return std::nullopt;
    const qint64 seconds = t - minutesInSeconds - hoursInSeconds;
    if (!fits16(seconds))
        return std::nullopt;
    return Parts{static_cast<qint16>(hours), static_cast<qint16>(minutes),
                 static_cast<qint16>(seconds)};
}

std::optional<qint32> remaining(qint32 t, float position, float imageSize)
{
    const double v = position;
    if (v == 0)
        return std::nullopt;
    const double toGo = static_cast<double>(imageSize) - v;
    const double r = std::trunc(toGo * t / v);
    if (!fits32(r)) // also false for NaN
        return std::nullopt;
    return static_cast<qint32>(r);
}

QString timeFormat(const QLocale& locale)
{
    // Only the long format has seconds, and it ends or starts with a zone ("t").
    QString format = locale.timeFormat(QLocale::LongFormat);
    qsizetype begin = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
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
    if (begin > 0 && end < format.size() &&
        ((format[begin - 1] == u'(' && format[end] == u')') ||
         (format[begin - 1] == u'[' && format[end] == u']'))) {
        --begin;
        ++end;
    }
    while (begin > 0 && (format[begin - 1].isSpace() || format[begin - 1] == u','))
        --begin;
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
