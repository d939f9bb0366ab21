// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InterruptSignals.h"

#include "platform/ProgramEnd.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// When the last two Ctrl-Cs came, in milliseconds of the monotonic clock; 0 for none.
std::atomic<long long> g_earlierInterrupt{0};
std::atomic<long long> g_lastInterrupt{0};
static_assert(std::atomic<long long>::is_always_lock_free, "used from a signal handler");

long long monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A third Ctrl-C within a second is a user who will not wait for the stop in order
// (a report stuck on a full pipe, say): the default action ends the program at once.
void endAtOnceOnThirdInterrupt()
{
    const long long now = monotonicMs();
    const long long first = g_earlierInterrupt.exchange(g_lastInterrupt.exchange(now));
    if (first == 0 || now - first >= 1000)
        return;
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGINT, &fallback, nullptr);
    ::raise(SIGINT); // delivered once this handler returns
}

extern "C" void onSignal(int number)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd.load(), &byte, 1);
    if (number == SIGINT)
        endAtOnceOnThirdInterrupt();
    errno = savedErrno;
}

} // namespace

std::unique_ptr<InterruptSignals> InterruptSignals::install(ProgramEnd& programEnd, int exitCode,
                                                            QString& error)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<InterruptSignals>(
        new InterruptSignals(programEnd, exitCode, fds[0], fds[1]));
}

InterruptSignals::InterruptSignals(ProgramEnd& programEnd, int exitCode, int readFd, int writeFd)
    : m_programEnd(programEnd), m_exitCode(exitCode), m_read(readFd), m_write(writeFd),
      m_notifier(readFd, QSocketNotifier::Read)
{
    QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { deliver(); });
    g_writeFd.store(m_write.get());
    g_earlierInterrupt.store(0);
    g_lastInterrupt.store(0);
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler stays: a second signal (a closed terminal sends SIGHUP twice, from
    // the kernel and from the shell) must not kill the program while it writes the
    // blocks it holds.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCaught.size(); ++i) {
        ::sigaction(kCaught[i], &action, &m_old[i]);
        // A shell that started us with the signal ignored (a background job) meant it.
        if (m_old[i].sa_handler == SIG_IGN)
            ::sigaction(kCaught[i], &m_old[i], nullptr);
    }
}

InterruptSignals::~InterruptSignals()
{
    for (std::size_t i = 0; i < kCaught.size(); ++i)
        ::sigaction(kCaught[i], &m_old[i], nullptr);
    g_writeFd.store(-1);
}

InterruptSignals::Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void InterruptSignals::deliver()
{
    char bytes[16];
    while (::read(m_read.get(), bytes, sizeof bytes) > 0) {
    }
    m_programEnd.end(m_exitCode);
}
