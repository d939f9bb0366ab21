// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// How many of the blocks the calculator counted as accepted the work file must hold.
enum class Kept {
    Accepted,     // every one
    LastInFlight, // every one, or all but the last: the program ended with its "O" on the line
    // those a disk limited to kFileSizeLimit takes, perhaps a torn start of the next:
    // the disk refused the rest, which had waited in memory to be written together
    DiskFull,
};

// What a dump must leave in the target's folder for nothing to be lost.
struct Leftovers
{
    QString folder{};
    QString target{}; // paths relative to folder; an empty work means none of its own
    QString work{};
    QByteArray image{}; // what the calculator holds
    int accepted = 0;   // blocks the calculator counted as accepted
    Kept kept = Kept::Accepted;
    std::optional<QByteArray> earlier{};   // under the target name before the dump
    bool imageWritten = false;             // the dump reported a complete image
    QMap<QString, QByteArray> untouched{}; // further entries of folder that must stay as they were
    // Further entries that are no regular files (a pipe, a folder) and must still be so.
    QMap<QString, FileSystem::Entry> specials{};
};

// Every way something was lost: an accepted payload missing from the work file, an
// earlier target damaged or a partial image under its name, a stray file beside it.
// Empty when nothing was.
QStringList nothingLost(const Leftovers& left);
