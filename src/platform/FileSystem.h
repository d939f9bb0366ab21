// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Directory look-up and deletion by name; both raise PlatformFailure on error.
namespace FileSystem {

// The name (without folder) of the regular file or symbolic link called name, hidden
// or not, or an empty text when there is none. Folders and devices do not match.
QString lookUp(const QString& name);

// Deletes a regular file, or a link (never what it points to). Anything else, such
// as a device or a pipe, is refused: it is no file of ours.
void remove(const QString& name);

// Where a symbolic link points, as it is written; nothing when name is no link.
std::optional<QString> linkTarget(const QString& name);

// Which file a name leads to, or an open file is: its device and inode.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};
// The file under name itself (a link as a link); nothing when there is none.
std::optional<Identity> identityAt(const QString& name);

// Whether another open file holds the lock a dump takes on its work file. A name that
// is missing, no regular file or cannot be opened is not held.
bool isLocked(const QString& name);

// What stands under a name, following links: a link to a file counts as a file.
enum class Entry { Missing, File, Folder, Other };
// Missing also when the name cannot be looked at; opening it then says why.
Entry entryAt(const QString& name);

} // namespace FileSystem
