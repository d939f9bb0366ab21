// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStringList>

// Both windows are laid out for a small narrow sans at 8.25 points; where that font is
// missing a condensed one keeps the texts inside their fixed boxes.
inline QFont smallFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setStrikeOut(false);
    return font;
}
