#pragma once

#include <functional>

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

// One pass of a wait loop's window work: pending events are handled once.
class EventPump final
{
public:
    explicit EventPump(const ProgramEnd& programEnd) : m_programEnd(programEnd) {}

    // Throws ProgramEnded when a handler run by this pump ended the program.
    void pumpOnce();

private:
    const ProgramEnd& m_programEnd;
};
