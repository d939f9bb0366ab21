// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>

namespace brevin::sim {

// Owns one file descriptor.
class UniqueFd final
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// The calculator's end of the cable: a raw pty master plus a wake-up fd. Every wait
// returns false once interrupt() was called; the interruption stays until destruction.
class PtyLine final
{
public:
    using Clock = std::chrono::steady_clock;

    bool open(QString* error);
    QString slavePath() const { return m_path; }
    bool isOpen() const { return m_master.valid(); }
    void close() { m_master.reset(); }

    void interrupt(); // safe from any thread
    bool interrupted() const;

    bool receiverPresent() const;
    bool waitForReceiver();
    bool sleepUntil(Clock::time_point when);
    bool write(const char* data, std::size_t size);
    bool readByte(unsigned char& byte);

private:
    bool pauseAfterError();
    void drainWatch();

    UniqueFd m_master;
    UniqueFd m_wake;
    UniqueFd m_watch; // inotify on the slave: reports when someone opens it
    QString m_path;
};

} // namespace brevin::sim
