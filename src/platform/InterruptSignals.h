// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <QString>

#include <array>
#include <memory>
#include <signal.h>

class ProgramEnd;

// Ctrl-C, SIGTERM and SIGHUP (a terminal or SSH session that went away) end the
// program as closing a window does: the handler only writes to a pipe, and the next
// event pump of the dump runs ProgramEnd::end. Further signals are absorbed while the
// program stops in order, except a third Ctrl-C within a second, which ends it at once;
// a signal ignored when the program started stays so.
class InterruptSignals final
{
public:
    // Nothing, with the reason in error, when the pipe cannot be had.
    static std::unique_ptr<InterruptSignals> install(ProgramEnd& programEnd, int exitCode,
                                                     QString& error);
    ~InterruptSignals(); // restores the earlier handlers

    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

private:
    // Owns one end of the pipe.
    class Fd final
    {
    public:
        explicit Fd(int fd) : m_fd(fd) {}
        ~Fd();
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        int get() const { return m_fd; }

    private:
        int m_fd;
    };

    InterruptSignals(ProgramEnd& programEnd, int exitCode, int readFd, int writeFd);
    void deliver();

    static constexpr std::array kCaught{SIGINT, SIGTERM, SIGHUP};

    ProgramEnd& m_programEnd;
    int m_exitCode;
    Fd m_read;
    Fd m_write;
    QSocketNotifier m_notifier; // after the fds, so it goes before they are closed
    std::array<struct sigaction, kCaught.size()> m_old{}; // what each signal did before
};
