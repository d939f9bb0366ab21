// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/VersionText.h"

// Both texts are built from BREVIN_VERSION and BREVIN_LICENSE, which the build must define as
// string literals because QStringLiteral takes nothing else. One arg() call fills all three
// places, so a percent sign in program is never substituted again.
QString versionText(const QString& program)
{
    return QStringLiteral("%1 %2\n"
                          "Copyright (C) 2026 the brevin authors\n"
                          "License %3: GNU GPL version 3 or later "
                          "<https://www.gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(program, QStringLiteral(BREVIN_VERSION), QStringLiteral(BREVIN_LICENSE));
}

QString shortVersion()
{
    // Takes the dot-separated fields 0 to 1; a version without a dot comes back whole.
    return QStringLiteral(BREVIN_VERSION).section(QLatin1Char('.'), 0, 1);
}
