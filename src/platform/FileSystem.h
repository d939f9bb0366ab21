#pragma once

#include <QString>

// Directory look-up and deletion by name; both raise PlatformFailure on error.
namespace FileSystem {

// The name (without folder) of the plain, visible file called name, or an empty
// text when there is none. Folders and hidden files do not match.
QString lookUp(const QString& name);

void remove(const QString& name);

} // namespace FileSystem
