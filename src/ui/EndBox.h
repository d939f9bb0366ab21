// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct DumpResult;

// What the success box tells below "Brevin done successfully.": the image's full path
// with a link that shows it in the file manager, its size and its SHA-256, read back
// from the file, then the notes the dump left beside its success. Rich text.
QString endBoxDetails(const DumpResult& result);

// The notes a successful dump leaves, one line each; every such note of the result
// belongs here.
QStringList endNotes(const DumpResult& result);
