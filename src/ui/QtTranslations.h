// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QLocale;

// Has Qt's own texts (the file dialog, the buttons of message boxes) speak the user's
// language, from the translations Qt ships. The program's own texts stay as they are.
// Returns whether a translation was found; English needs none.
bool installQtTranslations(QCoreApplication& application, const QLocale& locale);
