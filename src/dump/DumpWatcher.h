// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

struct DumpResult;

// What the world outside the dump follows of it: a front end keeps the machine awake,
// shows progress beside the windows or asks before a close throws blocks away. The
// calls come on the dump's own thread, between two of its steps; they must be quick,
// since the calculator waits for its checksum meanwhile.
class DumpWatcher
{
public:
    virtual ~DumpWatcher() = default;

    // The first block of this dump was accepted: from here to the end, stopping loses work.
    virtual void blocksFlowing() = 0;
    // Block number `block` (from 1) of this dump was accepted with this payload.
    virtual void payloadAccepted(qint64 block, QByteArrayView payload)
    {
        Q_UNUSED(block);
        Q_UNUSED(payload);
    }
    // Every end (success, failure, refusal, interruption), before its box is shown.
    virtual void dumpEnded(const DumpResult& result) = 0;
};
