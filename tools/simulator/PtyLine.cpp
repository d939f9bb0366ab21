// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/PtyLine.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace brevin::sim {

namespace {

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

timespec toTimespec(PtyLine::Clock::duration d)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(std::exchange(other.m_fd, -1));
    return *this;
}

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool PtyLine::open(QString* error)
{
    const auto fail = [error](const char* what) {
        *error = systemError(what);
        return false;
    };
    UniqueFd master{posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (!master.valid())
        return fail("posix_openpt");
    if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0)
        return fail("grantpt/unlockpt");
    char name[128] = {};
    if (ptsname_r(master.get(), name, sizeof name) != 0)
        return fail("ptsname");

    // Raw from the start: with the default echo the slave would send our own bytes back
    // before the receiver has configured the port. The master sets the slave's termios.
    termios mode{};
    if (tcgetattr(master.get(), &mode) != 0)
        return fail("tcgetattr");
    cfmakeraw(&mode);
    if (tcsetattr(master.get(), TCSANOW, &mode) != 0)
        return fail("tcsetattr");
    if (fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl");

    // A master whose slave was never opened does not report POLLHUP; one open and close
    // arms it, so POLLHUP means "nobody has the device open" from here on.
    if (UniqueFd slave{::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)}; !slave.valid())
        return fail("open slave");

    UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    if (!wake.valid())
        return fail("eventfd");

    // Optional: without inotify the wait for the receiver falls back to short polls.
    UniqueFd watch{inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    if (watch.valid() && inotify_add_watch(watch.get(), name, IN_OPEN) < 0)
        watch.reset();

    m_master = std::move(master);
    m_wake = std::move(wake);
    m_watch = std::move(watch);
    m_path = QString::fromLocal8Bit(name);
    return true;
}

void PtyLine::interrupt()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
}

bool PtyLine::interrupted() const
{
    pollfd p{m_wake.get(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool PtyLine::receiverPresent() const
{
    pollfd p{m_master.get(), 0, 0};
    return poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLERR));
}

bool PtyLine::waitForReceiver()
{
    // The inotify wake-up is a hint: soon after it, and now and then anyway, look again.
    bool hinted = false;
    while (!receiverPresent()) {
        pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_watch.get(), POLLIN, 0}};
        const int count = m_watch.valid() ? 2 : 1;
        poll(fds, count, m_watch.valid() && !hinted ? 1000 : 20);
        if (fds[0].revents)
            return false;
        hinted = count == 2 && fds[1].revents;
        if (hinted)
            drainWatch();
    }
    return !interrupted();
}

void PtyLine::drainWatch()
{
    alignas(inotify_event) char events[4096];
    while (::read(m_watch.get(), events, sizeof events) > 0) {
    }
}

bool PtyLine::sleepUntil(Clock::time_point when)
{
    for (;;) {
        const auto now = Clock::now();
        if (now >= when)
            return !interrupted();
        const timespec timeout = toTimespec(when - now);
        pollfd p{m_wake.get(), POLLIN, 0};
        if (ppoll(&p, 1, &timeout, nullptr) > 0)
            return false;
    }
}

bool PtyLine::pauseAfterError()
{
    using namespace std::chrono_literals;
    return sleepUntil(Clock::now() + 10ms) && waitForReceiver();
}

bool PtyLine::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_master.get(), data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN) {
            if (!pauseAfterError())
                return false;
            continue;
        }
        pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_master.get(), POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents)
            return false;
        // Full buffer and nobody reading it: wait until someone opens the device again.
        if ((fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLOUT) &&
            !waitForReceiver())
            return false;
    }
    return true;
}

bool PtyLine::readByte(unsigned char& byte)
{
    for (;;) {
        pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_master.get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents)
            return false;
        if (fds[1].revents & POLLIN) {
            const ssize_t got = ::read(m_master.get(), &byte, 1);
            if (got == 1)
                return true;
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        // The receiver closed the device (POLLHUP, EIO): keep waiting for it to come back.
        if ((fds[1].revents & (POLLHUP | POLLERR | POLLIN)) && !pauseAfterError())
            return false;
    }
}

} // namespace brevin::sim
