// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultSetUps.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Prepares the conditions around a fault run: simulator options, a pipe or folder under the
// target's name, a file size limit, a locked folder and a full stdout. The limit lasts as long as
// its FileSizeLimit object, whose destructor puts back the saved limit and signal action.
// StalledOutput fills its fifo on construction; its path then goes to the child, and drain() reads
// past the filler to the child's own bytes.
SimulatorOptions calculator(const QByteArray& image,
                            const std::function<void(SimulatorOptions&)>& set)
{
    SimulatorOptions options;
    options.image = image;
    if (set)
        set(options);
    return options;
}

bool makeSpecialTarget(Setup setup, const QString& path)
{
    if (setup == Setup::TargetIsPipe)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return setup != Setup::TargetIsFolder || QDir().mkdir(path);
}

std::set<int> every(int step, int end)
{
    std::set<int> blocks;
    // Starts at step and leaves end out: every(3, 10) gives 3, 6 and 9. step must be above zero,
    // or block would never reach end.
    for (int block = step; block < end; block += step)
        blocks.insert(blocks.end(), block);
    return blocks;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
    // A soft limit may not exceed the hard one. The hard limit is passed back unchanged, since an
    // unprivileged process could not raise it again.
    const rlimit limit{std::min(bytes, m_old.rlim_max), m_old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
}

void FileSizeLimit::applyInChild(rlim_t bytes)
{
    struct sigaction ignore
    {
    };
    // An ignored signal stays ignored across exec, so the child's program sees EFBIG instead of
    // being killed by SIGXFSZ.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// As root Undeletable makes the path itself immutable, otherwise its folder read-only.
FolderLock::FolderLock(const QString& folder)
    : m_lock(::geteuid() == 0 ? folder : folder + QStringLiteral("/any"))
{
}

QString FolderLock::refusal()
{
    return ::geteuid() == 0 ? QStringLiteral("Operation not permitted")
                            : QStringLiteral("Permission denied");
}

StalledOutput::StalledOutput() : m_path(m_dir.filePath(QStringLiteral("stdout")))
{
    const QByteArray name = QFile::encodeName(m_path);
    if (!m_dir.isValid() || ::mkfifo(name.constData(), 0600) != 0)
        return;
    // The reading end comes first: a non-blocking open for writing fails on a fifo without a
    // reader.
    const int read = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int write = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (read >= 0 && write >= 0) {
        // Whole pages first, then single bytes: nothing fits in after.
        static const char filler[4096] = {};
        for (const std::size_t size : {sizeof filler, std::size_t{1}}) {
            for (ssize_t put = 0; (put = ::write(write, filler, size)) > 0;)
                m_filler += put;
        }
        m_read = read;
    } else if (read >= 0) {
        ::close(read);
    }
    // The filler stays in the fifo as long as m_read is open.
    if (write >= 0)
        ::close(write);
}

StalledOutput::~StalledOutput()
{
    if (m_read >= 0)
        ::close(m_read);
}

QByteArray StalledOutput::drain()
{
    char bytes[4096];
    for (ssize_t got = 0; m_read >= 0 && (got = ::read(m_read, bytes, sizeof bytes)) > 0;) {
        // With 100 filler bytes left and 4096 read, 100 are skipped and 3996 kept.
        const qint64 skip = std::min<qint64>(m_filler, got);
        m_filler -= skip;
        m_written.append(bytes + skip, got - skip);
    }
    return m_written;
}

bool StalledOutput::blocksOnWrite(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("pipe_write");
}
