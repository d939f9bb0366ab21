// SPDX-License-Identifier: GPL-3.0-or-later
// The least a receiver can do per block: the same stop-and-wait exchange as brevin,
// written straight on poll(), read() and write(), so brevin's cost can be set against it.
// It keeps the payloads the way brevin does.
// Usage: bench_baseline DEVICE 1|2 WORKFILE

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kHeader[] = {'B', 'e', 'g', 'T'};
constexpr int kHeaderLength = 4;
constexpr int kBlockLength = 12;
constexpr int kReplyTimeoutMs = 5000;
constexpr int kBlockTimeoutMs = 30000;
// Payloads reach the work file together, as brevin's do: the first at once, then those
// of a second at a time, the last at once.
constexpr auto kHoldAtMost = std::chrono::seconds(1);

int fail(const char* what)
{
    std::fprintf(stderr, "bench_baseline: %s: %s\n", what, std::strerror(errno));
    return 1;
}

// Drops leading bytes until the buffer starts with as much of the header as it holds.
void synchronise(unsigned char* buffer, int& length)
{
    int drop = 0;
    while (drop < length) {
        const int n = length - drop < kHeaderLength ? length - drop : kHeaderLength;
        if (std::memcmp(buffer + drop, kHeader, static_cast<std::size_t>(n)) == 0)
            break;
        ++drop;
    }
    std::memmove(buffer, buffer + drop, static_cast<std::size_t>(length - drop));
    length -= drop;
}

// True when the port has bytes to read within the time (-1: no limit).
bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            errno = ready == 0 ? ETIMEDOUT : errno;
            return false;
        }
        if (p.revents & POLLIN)
            return true;
        errno = EIO; // hung up
        return false;
    }
}

bool readSome(int fd, unsigned char* into, int wanted, int& got)
{
    const ssize_t n = read(fd, into, static_cast<std::size_t>(wanted));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        got = 0;
        return true;
    }
    if (n <= 0) {
        errno = n == 0 ? EIO : errno;
        return false;
    }
    got = static_cast<int>(n);
    return true;
}

// Writes the payloads held and forgets them.
bool writeAll(int fd, std::vector<unsigned char>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    bytes.clear();
    return true;
}

bool writeByte(int fd, unsigned char byte)
{
    for (;;) {
        if (write(fd, &byte, 1) == 1)
            return true;
        if (errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, kReplyTimeoutMs);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 || (std::string(argv[2]) != "1" && std::string(argv[2]) != "2")) {
        std::fprintf(stderr, "usage: bench_baseline DEVICE 1|2 WORKFILE\n");
        return 2;
    }
    const long imageSize = std::atol(argv[2]) * 1048576L;
    const long blocks = (imageSize + 6) / 7;

    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(argv[1]);
    termios mode{};
    if (tcgetattr(fd, &mode) != 0)
        return fail("tcgetattr");
    cfmakeraw(&mode);
    cfsetispeed(&mode, B9600);
    cfsetospeed(&mode, B9600);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &mode) != 0)
        return fail("tcsetattr");
    // Every payload reaches the file at once, as brevin's do.
    const int work = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (work < 0)
        return fail(argv[3]);

    unsigned char block[kBlockLength];
    long accepted = 0;
    std::vector<unsigned char> held;
    auto lastWritten = std::chrono::steady_clock::now();
    while (accepted < blocks) {
        int length = 0;
        while (length < kBlockLength) {
            unsigned char incoming[kBlockLength];
            int got = 0;
            if (!waitReadable(fd, accepted == 0 ? -1 : kBlockTimeoutMs) ||
                !readSome(fd, incoming, kBlockLength - length, got))
                return fail("block");
            // One byte at a time through the synchronisation, as brevin takes them.
            for (int i = 0; i < got; ++i) {
                block[length++] = incoming[i];
                synchronise(block, length);
            }
        }
        unsigned sum = 0;
        for (int i = kHeaderLength; i < kBlockLength; ++i)
            sum += block[i];
        if (!writeByte(fd, static_cast<unsigned char>(sum % 256)))
            return fail("checksum");

        unsigned char reply = 0;
        int got = 0;
        while (got == 0) {
            if (!waitReadable(fd, kReplyTimeoutMs) || !readSome(fd, &reply, 1, got))
                return fail("reply");
        }
        if (reply == 'N')
            continue;
        if (reply != 'O') {
            std::fprintf(stderr, "bench_baseline: reply 0x%02x\n", reply);
            return 1;
        }
        held.insert(held.end(), block + kHeaderLength, block + kBlockLength);
        ++accepted;
        const auto now = std::chrono::steady_clock::now();
        if (accepted == 1 || accepted == blocks || now - lastWritten >= kHoldAtMost) {
            if (!writeAll(work, held))
                return fail(argv[3]);
            lastWritten = now;
        }
    }
    if (close(work) != 0)
        return fail(argv[3]);
    close(fd);
    std::printf("blocks %ld\n", accepted);
    return 0;
}
