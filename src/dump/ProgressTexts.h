// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TimeToGo.h"

#include <QLocale>
#include <QString>

#include <optional>

// The texts of a dump's progress: elapsed and remaining seconds written as a time of
// day in the regional format, the position as digits.
namespace ProgressTexts {

using TimeToGo::Parts;
using TimeToGo::remaining;
using TimeToGo::split;

// The locale's time-of-day format with seconds and without a time zone.
QString timeFormat(const QLocale& locale);

// The time of day at the given parts, in the locale's time format.
QString timeText(const Parts& parts, const QLocale& locale);

// An elapsed time beyond what a time of day can show, as hours:mm:ss with as many
// hour digits as needed; "--:--:--" for a negative time.
QString longElapsedText(qint64 t);

// Shown instead of a time that cannot be formed.
inline constexpr QStringView unknownTime = u"--:--:--";

// Position and image size as plain digits, for example 700/1048576.
QString positionText(float position, float imageSize);

} // namespace ProgressTexts
