#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class BinaryFiles;
class SerialControl;

// Thrown out of a running handler once the program has ended, so it unwinds
// without touching anything else.
struct ProgramEnded final
{
};

// Ends the program at once: every open file closed (a half-written replacement is
// dropped), the port released, the event loop told to quit.
class ProgramEnd final
{
public:
    using Quit = std::function<void(int exitCode)>;

    ProgramEnd(BinaryFiles& files, SerialControl& port, Quit quit);

    void end(int exitCode = 0);
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

private:
    BinaryFiles& m_files;
    SerialControl& m_port;
    Quit m_quit;
    bool m_ended = false;
    int m_exitCode = 0;
};

// A wait loop's window work. Both calls throw ProgramEnded when a handler they ran
// ended the program.
class EventPump final
{
public:
    explicit EventPump(const ProgramEnd& programEnd);

    // Pending events are handled once.
    void pumpOnce();
    // Pending events are handled; when there are none, sleeps until one comes (a byte on
    // an open port, a window event, a signal) or the time limit passes (none: no limit).
    // Nothing else wakes it, so waiting costs no CPU; it may return early now and then,
    // so callers look at what they wait for and wait again.
    void waitForEvents(std::optional<std::chrono::steady_clock::time_point> until);

private:
    const ProgramEnd& m_programEnd;
    QTimer m_limit; // wakes a wait at its time limit, or before it
    std::chrono::steady_clock::time_point m_limitDue{};
};
