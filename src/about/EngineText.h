// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string_view>

// A text of the dump engine, which speaks UTF-8, as the Qt side shows it.
inline QString fromEngine(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
