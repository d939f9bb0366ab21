#pragma once

#include <QString>

// What --version prints for one of brevin's programs: name, version, copyright and
// licence, in the form GNU tools use.
QString versionText(const QString& program);
