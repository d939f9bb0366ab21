// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The texts of a dump's progress and the clock arithmetic behind them: elapsed and
// remaining seconds split into 16-bit hours, minutes and seconds and written as a time
// of day in the regional format; the position as digits.
namespace ProgressTexts {

struct Parts
{
    qint16 hours = 0;
    qint16 minutes = 0;
    qint16 seconds = 0;
};

// Splits t with every part and product held in 16 bits; nothing when one of them
// would overflow, which leaves t from 0 to 35999.
std::optional<Parts> split(qint32 t);

// The time to go after t seconds at position of imageSize: the whole part of
// t * (imageSize - position) / position in double precision. Nothing when the
// position is 0 or the result does not fit 32 bits.
std::optional<qint32> remaining(qint32 t, float position, float imageSize);

// The locale's time-of-day format with seconds and without a time zone.
QString timeFormat(const QLocale& locale);

// The time of day at the given parts, in the locale's time format.
QString timeText(const Parts& parts, const QLocale& locale);

// An elapsed time beyond what a time of day can show, as hours:mm:ss with as many
// hour digits as needed; "--:--:--" for a negative time.
QString longElapsedText(qint64 t);

// Shown instead of a time that cannot be formed.
inline constexpr QStringView unknownTime = u"--:--:--";

// Stands before the time to go, in the same line.
inline constexpr QStringView timeToGoCaption = u"Time to go : ";

// Position and image size as plain digits, for example 700/1048576.
QString positionText(float position, float imageSize);

} // namespace ProgressTexts
