// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Writes the icon as the hicolor theme wants it into FOLDER: 48x48/, 128x128/ and
// 256x256/brevin.png and scalable/brevin.svg. The file that could not be written, or
// an empty string.
QString saveIconFiles(const QString& folder);
