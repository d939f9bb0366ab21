// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A failure the platform raised (file, port, arithmetic overflow), carrying the
// platform's own words for it.
class PlatformFailure final : public std::runtime_error
{
public:
    explicit PlatformFailure(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }

    const QString& description() const { return m_description; }

    static PlatformFailure overflow() { return PlatformFailure(QStringLiteral("Overflow")); }

private:
    QString m_description;
};
