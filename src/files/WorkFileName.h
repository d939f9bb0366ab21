// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The work file sits beside the target: the target name with its last three
// characters (code points, so an emoji counts as one) replaced by "tmp", whatever they
// are ("ti92.rom" -> "ti92.tmp").
QString workFileNameFor(const QString& targetName);

// Why a name cannot name a file at all (its last element is empty, "." or ".."),
// or nothing when it can.
std::optional<QString> fileNameRefusal(const QString& name);

// Why a target name cannot be used, or nothing when it can.
std::optional<QString> targetRefusal(const QString& targetName);
