// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardStreams.h"

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether fd is open on /dev/null.
bool onNull(int fd)
{
    struct stat open
    {
    };
    struct stat null
    {
    };
    return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
           open.st_rdev == null.st_rdev;
}

} // namespace

class TestStandardStreams final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closed ones are opened on /dev/null, in their own numbers, so the next file opened
    // cannot take them; open ones are left as they are.
    void closedStandardDescriptorsGoToNull()
    {
        const int savedIn = ::dup(STDIN_FILENO);
        const int savedErr = ::dup(STDERR_FILENO);
        QVERIFY(savedIn >= 0 && savedErr >= 0);
        struct stat outBefore
        {
        };
        QCOMPARE(::fstat(STDOUT_FILENO, &outBefore), 0);
        ::close(STDIN_FILENO);
        ::close(STDERR_FILENO);

        prepareStandardStreams();
        const bool inOnNull = onNull(STDIN_FILENO);
        const bool errOnNull = onNull(STDERR_FILENO);
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        struct stat outAfter
        {
        };
        const bool outKept = ::fstat(STDOUT_FILENO, &outAfter) == 0 &&
                             outAfter.st_ino == outBefore.st_ino &&
                             outAfter.st_dev == outBefore.st_dev;

        ::dup2(savedIn, STDIN_FILENO);
        ::dup2(savedErr, STDERR_FILENO);
        ::close(savedIn);
        ::close(savedErr);
        ::close(next);
        QVERIFY(inOnNull);
        QVERIFY(errOnNull);
        QVERIFY(next > STDERR_FILENO);
        QVERIFY(outKept);
    }

    // A reader that quits makes a write fail, and no longer ends the program.
    void aBrokenPipeIsAWriteError()
    {
        prepareStandardStreams();
        int ends[2] = {-1, -1};
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        const ssize_t written = ::write(ends[1], "x", 1);
        const int error = errno;
        ::close(ends[1]);
        QCOMPARE(written, ssize_t(-1));
        QCOMPARE(error, EPIPE);
    }
};

QTEST_GUILESS_MAIN(TestStandardStreams)
#include "test_standard_streams.moc"
