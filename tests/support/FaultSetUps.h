// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulator/CalculatorSimulator.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <set>
#include <sys/resource.h>

// What the calculators of the fault tables hold, and what lies under the target's
// name before a run.
namespace FaultImages {
inline const QByteArray kEarlier = QByteArrayLiteral("an earlier image under the target name");
inline const QByteArray kSmall = makeTestImage(7 * 64); // 64 blocks: a row that runs away stops
inline const QByteArray kFull = makeTestImage(1048576);
inline const QByteArray kFullV2 = makeTestImage(2097152); // its first megabyte is kFull
} // namespace FaultImages

// What a fault row does to the port or the files around the run ({dir} is the
// target's folder, {port} the calculator's device).
enum class Setup {
    None,           // nothing beyond the row's calculator on the port, if it has one
    NoSuchPort,     // the port names a device that does not exist
    BusyPort,       // another program holds the calculator's port open
    SilentPort,     // the port is a terminal where nothing is ever sent
    ParentIsFile,   // {dir}/roms, the target's folder, is a file
    FileSizeLimit,  // no file may grow past kFileSizeLimit bytes while the dump runs
    LockedFolder,   // the target's folder takes no new file once the work file is open
    TargetIsWork,   // the target is {dir}/ti92.tmp, its own work file's name, holding a file
    TargetIsPipe,   // the target is {dir}/roms, a pipe
    TargetIsFolder, // the target is {dir}/roms, a folder
    LockedTarget,   // the earlier target under {dir}/ti92.rom cannot be written or replaced
};

// Makes what a TargetIsPipe or TargetIsFolder row finds under path; false if it cannot.
bool makeSpecialTarget(Setup setup, const QString& path);

// A calculator holding image, with the faults set sets.
SimulatorOptions calculator(const QByteArray& image,
                            const std::function<void(SimulatorOptions&)>& set = {});

// The block numbers step, 2 step, 3 step ... below end.
std::set<int> every(int step, int end);

// Keeps every file this process writes below a size, with SIGXFSZ ignored so that a
// write past it fails with EFBIG, until destroyed.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The same for a child about to exec; only async-signal-safe calls.
    static void applyInChild(rlim_t bytes);

private:
    rlimit m_old{};
    struct sigaction m_oldAction
    {
    };
};

// Room for 30 blocks and 4 bytes of the next in the work file; the port's lock file, a
// hundred bytes or so, still fits.
constexpr rlim_t kFileSizeLimit = 8 * 30 + 4;

// Keeps a folder from taking new files while it lives.
class FolderLock final
{
public:
    explicit FolderLock(const QString& folder);
    bool holds() const { return m_lock.holds(); }

    // The system's words when a new file is refused.
    static QString refusal();

private:
    TestFiles::Undeletable m_lock;
};

// A fifo to give a child as its stdout, full before the child starts: the child's first
// write there blocks until drain() makes room.
class StalledOutput final
{
public:
    StalledOutput();
    ~StalledOutput();
    StalledOutput(const StalledOutput&) = delete;
    StalledOutput& operator=(const StalledOutput&) = delete;

    bool isValid() const { return m_read >= 0; }
    QString path() const { return m_path; }
    // Everything the child wrote so far.
    QByteArray drain();

    // Whether process pid sleeps in a write to a pipe.
    static bool blocksOnWrite(qint64 pid);

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_read = -1;
    qint64 m_filler = 0; // bytes of the test's own ahead of the child's
    QByteArray m_written;
};
