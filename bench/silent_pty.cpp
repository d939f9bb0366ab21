// SPDX-License-Identifier: GPL-3.0-or-later
// A calculator that never sends: a pseudo-terminal whose far end stays silent, for
// measuring what waiting for the first block costs. Prints "PTY <device>", then holds
// the pty until it is killed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("bench_silent_pty");
        return 1;
    }
    termios mode{};
    if (tcgetattr(master, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(master, TCSANOW, &mode);
    }
    std::printf("PTY %s\n", ptsname(master));
    std::fflush(stdout);
    for (;;)
        pause();
}
