// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PlatformFailure.h"

#include <QString>

class BinaryFiles;
class EventPump;
class DumpState;

// Turns the complete work file into the ROM image (the image file): 7 data bits per
// work-file byte, exactly the image size long. The image appears under the target
// name only once it is whole.
class Unpacker final
{
public:
    // When the image cannot be written, a dump's failure says where its blocks are and
    // how to make the image of them; a work file the user named needs no such word.
    enum class ImageFailure { AdviseRecovery, SayOnlyWhy };

    Unpacker(BinaryFiles& files, DumpState& state, EventPump& pump,
             ImageFailure onImageFailure = ImageFailure::AdviseRecovery);

    // Runs while connected and clears it after the last image byte. A work file too
    // short for the image fails before anything is written (DumpFailure, with the
    // reason); a byte without bit 7 fails as an overflow.
    void unpack(const QString& targetName, bool& connected);

    // What becomes of the work file once the image is in place.
    enum class WorkFile { Deleted, Kept };

    // Closes the image, which puts it in place, then deletes the work file unless it is
    // to be kept (one the user named for unpacking) or its name leads to another file by
    // now, and closes it. Once the image is in place the dump has succeeded: a work file
    // that could not be deleted (another program removed or replaced it) or closed is
    // what the returned warning says, empty when there is none. Raises PlatformFailure
    // when the image cannot be put in place.
    QString complete(const QString& workFileName, WorkFile after = WorkFile::Deleted);

private:
    PlatformFailure imageFailure(const PlatformFailure& failure, const QString& target) const;

    BinaryFiles& m_files;
    DumpState& m_state;
    EventPump& m_pump;
    ImageFailure m_onImageFailure;
};
