// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// When Yes to the replace question throws the work file's blocks away: at once (the
// window), or once the first block of the new dump arrives (brevin-cli, where a mistyped
// port or an early Ctrl-C must not cost them).
enum class YesReplaces { AtOnce, AtFirstBlock };

// What the replace question adds below its own words: which file it means (the work
// file, not the target its text names), what it holds in blocks of 8 bytes, and what
// Yes and No do to it.
QString replaceDetails(const QString& workFile, YesReplaces when = YesReplaces::AtOnce);

// Said before a dump when an image already stands under the target's name: the new one
// takes its place only once it is whole. Nothing when no file is there.
std::optional<QString> imageReplacedNote(const QString& target);

// Removes a work file this program created while it is still empty: no block reached it,
// and it would only stand in the next run's way. Links and files that hold anything stay.
// What went wrong when it could not be removed.
std::optional<QString> removeUnusedWorkFile(const QString& workFile);
