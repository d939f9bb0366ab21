// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "platform/SerialControl.h"

// What a running program dumps with, built in the order they depend on each other and
// torn down the other way round: the dump's files and the serial port, the
// program's end, which closes them (a half-written image is dropped), and the event
// pump, which asks whether the end has come.
struct ProgramResources
{
    explicit ProgramResources(ProgramEnd::Quit quit)
        : programEnd([this] { closeAll(); }, std::move(quit))
    {
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    BinaryFiles files;
    SerialControl port;
    ProgramEnd programEnd;
    EventPump pump{programEnd};

private:
    void closeAll()
    {
        files.closeAll();
        port.release();
    }
};
