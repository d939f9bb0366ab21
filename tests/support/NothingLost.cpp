// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/NothingLost.h"

#include "simulator/CalculatorSimulator.h"
#include "support/FaultSetUps.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Compares a folder after a dump with what Leftovers says must be there, and gathers one message
// for each difference. nothingLost() passes two lists through checkTarget() and checkWork(): lost
// takes the messages, expected the top-level names that may exist. Only when both have added their
// names can the last loop tell a stray entry from a wanted one. The constant is the size of one
// block in the work file, in bytes.
constexpr qsizetype kPayload = 8;

QString topEntry(const QString& relative)
{
    // The stray check lists only the folder itself, so "roms/ti92.rom" has to count as "roms".
    return relative.section(QLatin1Char('/'), 0, 0);
}

void checkTarget(const Leftovers& left, const QDir& folder, QStringList& lost,
                 QStringList& expected)
{
    const QString path = folder.filePath(left.target);
    const bool present = QFileInfo(path).isFile();
    // With no image reported and no earlier file, a regular file here is a partial image. A pipe
    // or folder under the name does not count as present; specials covers those.
    if (!left.imageWritten && !left.earlier) {
        if (present)
            lost << QStringLiteral("a file of %1 bytes appeared under the target name")
                        .arg(QFileInfo(path).size());
        return;
    }
    expected << topEntry(left.target);
    if (!present) {
        lost << QStringLiteral("nothing is left under the target name");
        return;
    }
    const QByteArray held = TestFiles::read(path);
    if (left.imageWritten && held != left.image)
        lost << QStringLiteral("the target holds %1 bytes that are not the image").arg(held.size());
    // earlier has a value here, as the case with neither image nor earlier file has already
    // returned.
    if (!left.imageWritten && held != *left.earlier)
        lost << QStringLiteral("the earlier target was changed (%1 bytes now)").arg(held.size());
}

void checkWork(const Leftovers& left, const QDir& folder, QStringList& lost, QStringList& expected)
{
    if (left.work.isEmpty())
        return;
    const QString path = folder.filePath(left.work);
    const bool present = QFileInfo(path).isFile();
    // A complete image must have replaced the work file, so the block counts below matter only for
    // a dump that stopped early.
    if (left.imageWritten) {
        if (present)
            lost << QStringLiteral("the work file outlived the complete image");
        return;
    }
    int least = left.accepted;
    int most = left.accepted;
    // With 300 accepted, 299 or 300 blocks pass; max keeps the bound at 0 when none were accepted.
    if (left.kept == Kept::LastInFlight)
        least = std::max(0, left.accepted - 1);
    // The limit of 244 bytes gives 244 / 8 = 30 whole blocks, or fewer if fewer were accepted.
    if (left.kept == Kept::DiskFull)
        least = most = std::min<int>(left.accepted, kFileSizeLimit / kPayload);
    if (!present) {
        if (least > 0)
            lost << QStringLiteral("the work file is gone, and %1 accepted blocks with it")
                        .arg(least);
        return;
    }
    expected << topEntry(left.work);
    const QByteArray held = TestFiles::read(path);
    const QByteArray packed = packImage(left.image);
    const qsizetype blocks = held.size() / kPayload;
    const qsizetype torn = held.size() % kPayload;
    // The size is compared first because first() must not be asked for more bytes than packed has.
    if (held.size() > packed.size() || held != packed.first(held.size()))
        lost << QStringLiteral("the work file's %1 bytes are not the accepted payloads in order")
                    .arg(held.size());
    if (blocks < least || blocks > most)
        lost << QStringLiteral("the work file holds %1 blocks, the calculator counted %2 accepted")
                    .arg(blocks)
                    .arg(left.accepted);
    // Under the disk limit a torn end is allowed: 244 bytes are 30 blocks and 4 bytes over.
    if (torn != 0 && left.kept != Kept::DiskFull)
        lost << QStringLiteral("the work file ends in %1 bytes of a block").arg(torn);
}

} // namespace

QStringList nothingLost(const Leftovers& left)
{
    QStringList lost;
    const QDir folder(left.folder);
    QStringList expected = left.untouched.keys() + left.specials.keys();
    checkTarget(left, folder, lost, expected);
    checkWork(left, folder, lost, expected);
    for (auto it = left.untouched.begin(); it != left.untouched.end(); ++it) {
        if (TestFiles::read(folder.filePath(it.key())) != it.value())
            lost << it.key() + QStringLiteral(" was changed");
    }
    for (auto it = left.specials.begin(); it != left.specials.end(); ++it) {
        if (FileSystem::entryAt(folder.filePath(it.key())) != it.value())
            lost << it.key() + QStringLiteral(" was replaced or removed");
    }
    // Hidden and System bring in dot files and pipes, which a plain listing would leave out.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!expected.contains(entry))
            lost << QStringLiteral("a stray %1 was left beside the target").arg(entry);
    }
    return lost;
}
