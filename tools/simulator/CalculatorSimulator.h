// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulator/Delivery.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

// Plays the calculator side of a dump over a pseudo-terminal: the receiving program
// opens ptyPath() like any serial device.
struct SimulatorOptions
{
    QByteArray image;               // what the calculator "holds"; packed into blocks
    int junkBeforeHeaders = 0;      // stray bytes before every header (incl. 'B'/'Be' starts)
    std::set<int> corruptInTransit; // block numbers (from 1) whose payload is altered once
    std::set<int> rejectAnyway;     // good blocks answered "N" once anyway
    int endlessRejectsOf = 0;       // block number answered "N" forever (0: none)
    int wrongReplyAt = 0;           // block number answered with 'o' instead (0: none)
    int silentAt = 0;               // block number whose checksum gets no reply (0: none)
    int silenceAfter = 0;           // send nothing more after this many accepted blocks (0: never)
    int vanishAfter = 0;            // close the pty after this many accepted blocks (0: never)
    bool paced = false;             // real line rate, 960 bytes/s, a write per byte
    Delivery delivery = Delivery::Joined; // the writes of an unpaced line
    // A USB adapter's latency timer: bytes come at the line rate but are handed over in
    // bursts every so often, on a free-running clock (0: each byte as it is complete).
    // Implies paced.
    std::chrono::milliseconds adapterLatency{0};
    std::chrono::milliseconds byteGapMin{0}, byteGapMax{0}; // jitter between sent bytes
    unsigned seed = 1;
};

class CalculatorSimulator final
{
public:
    explicit CalculatorSimulator(SimulatorOptions options);
    ~CalculatorSimulator(); // stops the thread and closes the pty

    CalculatorSimulator(const CalculatorSimulator&) = delete;
    CalculatorSimulator& operator=(const CalculatorSimulator&) = delete;

    // Opens the pty and serves on a thread of its own; sending starts once the other
    // side has opened the device. Returns false (and errorString()) when no pty can be had.
    bool start();
    QString ptyPath() const;
    QString errorString() const;

    // Blocks until the whole image has been accepted, the simulator gave up, or the timeout.
    // Giving up covers silentAt, silenceAfter and vanishing; the pty stays open except after
    // vanishing. Closing the master discards what the receiver has not read yet, so
    // vanishAfter waits for the next block's checksum, and the simulator should be destroyed
    // only after the receiver has read the last reply.
    bool waitUntilDone(std::chrono::milliseconds timeout);
    bool imageAccepted() const;
    int acceptedBlocks() const;
    int sentBlocks() const;         // every block sent, resends included
    int checksumMismatches() const; // checksum bytes that did not match the block sent
    void vanish();                  // close the pty master now, like a pulled cable

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads "joined", "apart", "split", "bytes" or "adapter:N" (N ms, 1 to 1000) into the
// options; false for anything else.
bool parseDelivery(const QString& text, SimulatorOptions& options);

// Block k carries image bytes 7k-6..7k as eight 7-bit values under bit 7, most
// significant bit first; the last block is padded with zero bits. Returns the payloads
// only, 8 bytes per block.
QByteArray packImage(const QByteArray& image);
int blockCount(qint64 imageSize);

// A deterministic test image of the given size (not all zeros, every byte value occurs).
QByteArray makeTestImage(qint64 size, unsigned seed = 92);
