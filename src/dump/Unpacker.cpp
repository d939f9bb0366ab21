// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/Unpacker.h"

#include "about/EngineText.h"
#include "about/SystemTexts.h"
#include "dump/DumpFailure.h"
#include "dump/DumpState.h"
#include "engine/DumpTexts.h"
#include "engine/SevenBit.h"
#include "files/RomSizes.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

// Makes the ROM image from a finished work file in two calls. The first checks the work file's
// length, reads the bytes it needs into memory and writes the image chunk by chunk; the second
// closes the image, which puts it in place, and only then deals with the work file. Both share the
// files held in m_files. The work file is closed last, because a failed image write names it in
// the advice and its identity is compared before deletion.
constexpr qint64 kChunk = 16 * 1024;
constexpr qint64 kPumpEveryMs = 15; // windows stay live and the clock keeps ticking

} // namespace

Unpacker::Unpacker(BinaryFiles& files, DumpState& state, EventPump& pump,
                   ImageFailure onImageFailure)
    : m_files(files), m_state(state), m_pump(pump), m_onImageFailure(onImageFailure)
{
}

void Unpacker::unpack(const QString& targetName, bool& connected)
{
    m_state.restartCount(DumpState::Clock::now());
    m_state.setStatus(SystemText::converting());
    m_state.setPosition(1);
    m_pump.pumpOnce();

    const auto imageSize = static_cast<qint64>(m_state.imageSize());
    const qint64 needed = SevenBit::workBytesNeeded(imageSize);
    const qint64 held = m_files.length(FileRole::Work);
    // Checked before the image is opened, so a short work file leaves nothing begun under the
    // target name.
    if (held < needed) {
        throw DumpFailure{fromEngine(DumpTexts::workFileTooShort(held, imageSize, needed))};
    }
    const QByteArray work = m_files.get(FileRole::Work, 1, needed);
    try {
        m_files.openReplacing(FileRole::Image, targetName);
    } catch (const PlatformFailure& failure) {
        throw imageFailure(failure, targetName);
    }

    QByteArray chunk(kChunk, Qt::Uninitialized);
    QElapsedTimer sincePump;
    sincePump.start();
    // A chunk need not start on a block boundary: the second starts at 16385, which is place 5 of
    // its 7-byte block. For 20000 bytes the chunks are 1..16384 and 16385..20000.
    for (qint64 first = 1; first <= imageSize; first += kChunk) {
        const qint64 last = qMin(imageSize, first + kChunk - 1);
        const auto failed =
            SevenBit::unpack(std::string_view(work.constData(), std::size_t(work.size())), first,
                             last, chunk.data());
        // Only the bytes before a bad one count: a chunk from 16385 that fails at 16390 yields 5.
        const qint64 done = failed ? *failed - first : last - first + 1;
        try {
            m_files.put(FileRole::Image, std::nullopt, chunk.first(done));
        } catch (const PlatformFailure& failure) {
            throw imageFailure(failure, targetName);
        }
        // The good bytes are written first, then the position shows the byte that failed. The
        // throw leaves connected set.
        if (failed) {
            m_state.setPosition(static_cast<float>(*failed));
            throw PlatformFailure::overflow();
        }
        // The last chunk is shown whatever the time, so the display ends on the full size.
        if (last == imageSize || sincePump.elapsed() >= kPumpEveryMs) {
            m_state.setPosition(static_cast<float>(last));
            m_pump.pumpOnce();
            sincePump.restart();
        }
    }
    connected = false;
}

PlatformFailure Unpacker::imageFailure(const PlatformFailure& failure, const QString& target) const
{
    // The hour of blocks is not lost: say where they are and how to make the image of them.
    const QString work =
        m_files.isOpen(FileRole::Work) ? m_files.currentName(FileRole::Work) : QString();
    // Without an open work file there is no name to put in the command, so the plain failure is
    // passed on.
    if (m_onImageFailure == ImageFailure::SayOnlyWhy || work.isEmpty())
        return failure;
    // The size comes from the state, not from the user's choice, since the dump may have found
    // another ROM. If no row matches, the command lists the size words instead.
    const auto row = sizeChoiceForBytes(static_cast<qint64>(m_state.imageSize()));
    const QString size = row ? fromEngine(romSizeFor(*row)->word) : sizeWords(u"|");
    return PlatformFailure(
        QStringLiteral("The image %1 could not be written: %2\nThe work file %3 holds every "
                       "block. Once the image's folder is back, or with another --output, "
                       "this makes the image without another dump:\n"
                       "brevin-cli --from-work \"%3\" --size %4 --output \"%1\"")
            .arg(target, failure.description(), work, size));
}

QString Unpacker::complete(const QString& workFileName, WorkFile after)
{
    // Which file the blocks went to: by now the name may lead to another program's file.
    std::optional<FileSystem::Identity> written;
    if (m_files.isOpen(FileRole::Work))
        written = m_files.identity(FileRole::Work);
    if (m_files.isOpen(FileRole::Image)) {
        const QString target = m_files.fileName(FileRole::Image);
        try {
            m_files.close(FileRole::Image);
        } catch (const PlatformFailure& failure) {
            // Thrown before the work file is touched, so its blocks are still there for another
            // try.
            throw imageFailure(failure, target);
        }
    }
    // The image was read out of the work file already: once the image is in place, what
    // befalls the work file is no failure of the dump.
    QStringList problems;
    if (after == WorkFile::Deleted) {
        const auto named = FileSystem::identityAt(workFileName);
        // Only two known identities that differ stop the deletion. If either is unknown the
        // removal is tried, and its failure becomes part of the warning.
        if (named && written && *named != *written) {
            problems << QStringLiteral("was replaced by another file meanwhile, which was left "
                                       "alone");
        } else {
            try {
                FileSystem::remove(workFileName);
            } catch (const PlatformFailure& failure) {
                problems << QStringLiteral("could not be deleted: ") + failure.description();
            }
        }
    }
    // Tried even after a failed deletion; both problems then share one sentence, joined by "; it
    // ".
    try {
        m_files.close(FileRole::Work);
    } catch (const PlatformFailure& failure) {
        problems << QStringLiteral("could not be closed: ") + failure.description();
    }
    if (problems.isEmpty())
        return {};
    return QStringLiteral("The image is complete, but its work file %1 %2")
        .arg(workFileName, problems.join(QStringLiteral("; it ")));
}
