// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Why a dump cannot write its image to target, or nothing when it can: the name rules
// of targetRefusal, what already stands under the target's name and its work file's
// name, and whether its folder is there and takes files. Only a missing or regular file
// (or a link to one) is ever written.
std::optional<QString> unusableTarget(const QString& target);

// The same for an image unpacked from a work file the user names, where the target's
// own work-file name plays no part.
std::optional<QString> unusableImage(const QString& target);

// Why a dump cannot be checked against the image already at `image`: it must be a
// regular file (or a link to one), and the work file beside it, named as for a dump,
// must be possible while the blocks arrive.
std::optional<QString> uncheckableImage(const QString& image);
