// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/Unpacker.h"

#include "about/SystemTexts.h"
#include "dump/DumpFailure.h"
#include "dump/DumpState.h"
#include "dump/SevenBit.h"
#include "files/DumpFiles.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

using DumpFiles::kImageFile;
using DumpFiles::kWorkFile;
constexpr qint64 kChunk = 16 * 1024;
constexpr qint64 kPumpEveryMs = 15; // windows stay live and the clock keeps ticking

} // namespace

Unpacker::Unpacker(BinaryFiles& files, DumpState& state, EventPump& pump)
    : m_files(files), m_state(state), m_pump(pump)
{
}

void Unpacker::unpack(const QString& targetName, bool& connected)
{
    m_state.setElapsed(0);
    m_state.setStatus(SystemText::converting());
    m_state.setPosition(1);
    m_pump.pumpOnce();

    const auto imageSize = static_cast<qint64>(m_state.imageSize());
    const qint64 needed = SevenBit::workBytesNeeded(imageSize);
    const qint64 held = m_files.length(kWorkFile);
    if (held < needed) {
        throw DumpFailure{QStringLiteral("The work file holds %1 bytes, but a %2-byte image needs "
                                         "%3. Too few blocks arrived; no image was written.")
                              .arg(held)
                              .arg(imageSize)
                              .arg(needed)};
    }
    const QByteArray work = m_files.get(kWorkFile, 1, needed);
    m_files.openReplacing(kImageFile, targetName);

    QByteArray chunk(kChunk, Qt::Uninitialized);
    QElapsedTimer sincePump;
    sincePump.start();
    for (qint64 first = 1; first <= imageSize; first += kChunk) {
        const qint64 last = qMin(imageSize, first + kChunk - 1);
        const auto failed = SevenBit::unpack(work, first, last, chunk.data());
        const qint64 done = failed ? *failed - first : last - first + 1;
        m_files.put(kImageFile, std::nullopt, chunk.first(done));
        if (failed) {
            m_state.setPosition(static_cast<float>(*failed));
            throw PlatformFailure::overflow();
        }
        if (last == imageSize || sincePump.elapsed() >= kPumpEveryMs) {
            m_state.setPosition(static_cast<float>(last));
            m_pump.pumpOnce();
            sincePump.restart();
        }
    }
    connected = false;
}

QString Unpacker::complete(const QString& workFileName, WorkFile after)
{
    // The image was read out of the work file already: once the image is in place, what
    // befalls the work file is no failure of the dump.
    QStringList problems;
    try {
        m_files.close(kWorkFile);
    } catch (const PlatformFailure& failure) {
        problems << QStringLiteral("could not be closed: ") + failure.description();
    }
    m_files.close(kImageFile);
    if (after == WorkFile::Deleted) {
        try {
            FileSystem::remove(workFileName);
        } catch (const PlatformFailure& failure) {
            problems << QStringLiteral("could not be deleted: ") + failure.description();
        }
    }
    if (problems.isEmpty())
        return {};
    return QStringLiteral("The image is complete, but its work file %1 %2")
        .arg(workFileName, problems.join(QStringLiteral("; it ")));
}
