// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// What a terse failure text of the dump means and what the user can do, for a line
// under it on the terminal; nothing when the text says enough itself. The words of the
// failure stay as they are: scripts and users know them.
std::optional<QString> explanationOf(const QString& failure);
