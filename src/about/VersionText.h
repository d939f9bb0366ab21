// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What --version prints for one of brevin's programs: name, version, copyright and
// licence, in the form GNU tools use.
QString versionText(const QString& program);

// The build's version as a notice shows it: major and minor only ("0.1" of 0.1.0).
QString shortVersion();
