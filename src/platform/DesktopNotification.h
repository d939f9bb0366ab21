// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One desktop notification through the freedesktop notification service on the session
// bus. Sent without waiting for an answer; without a bus or a service nothing is shown.
void notifyDesktop(const QString& desktopId, const QString& summary, const QString& body);
