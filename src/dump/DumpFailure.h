// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Thrown when the dump itself detected a failure; its text says what went wrong.
struct DumpFailure final
{
    QString text;
};
