// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class BinaryFiles;
class EventPump;
class DumpState;

// Turns the complete work file (file 1) into the ROM image (file 2): 7 data bits per
// work-file byte, exactly the image size long. The image appears under the target
// name only once it is whole.
class Unpacker final
{
public:
    Unpacker(BinaryFiles& files, DumpState& state, EventPump& pump);

    // Runs while connected and clears it after the last image byte. A work file too
    // short for the image fails before anything is written (DumpFailure, with the
    // reason); a byte without bit 7 fails as an overflow.
    void unpack(const QString& targetName, bool& connected);

    // What becomes of the work file once the image is in place.
    enum class WorkFile { Deleted, Kept };

    // Closes the work file and the image, which puts the image in place, then deletes
    // the work file unless it is to be kept (one the user named for unpacking). Once the
    // image is in place the dump has succeeded: a work file that could not be closed or
    // deleted (another program removed it) is what the returned warning says, empty
    // when there is none. Raises PlatformFailure when the image cannot be put in place.
    QString complete(const QString& workFileName, WorkFile after = WorkFile::Deleted);

private:
    BinaryFiles& m_files;
    DumpState& m_state;
    EventPump& m_pump;
};
