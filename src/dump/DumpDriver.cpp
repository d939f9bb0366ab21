// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/DumpDriver.h"

#include "about/SystemTexts.h"
#include "dump/BlockLink.h"
#include "dump/DumpChoices.h"
#include "dump/DumpFailure.h"
#include "dump/DumpState.h"
#include "dump/DumpWatcher.h"
#include "dump/Unpacker.h"
#include "engine/DumpSession.h"
#include "files/UsableTarget.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/PlatformFailure.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/SerialControl.h"

#include <QFileInfo>

namespace {

class RunningFlag final
{
public:
    RunningFlag(bool& running, DumpChoices& choices) : m_running(running), m_choices(choices)
    {
        m_running = true;
        m_choices.setDumpRunning(true);
    }
    ~RunningFlag()
    {
        m_running = false;
        m_choices.setDumpRunning(false);
    }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_running;
    DumpChoices& m_choices;
};

} // namespace

DumpDriver::DumpDriver(DumpContext parts, DumpTimings timings) : m_parts(parts), m_timings(timings)
{
}

DumpResult DumpDriver::dump()
{
    if (m_running)
        return {DumpResult::End::Busy, {}, false};
    const RunningFlag running(m_running, m_parts.choices);
    m_acceptedBlocks = 0;
    DumpResult result = run();
    result.acceptedBlocks = m_acceptedBlocks;
    return result;
}

DumpResult DumpDriver::run()
{
    bool connected = false;
    Stage stage = Stage::Validation;
    try {
        if (!validate())
            return failureReport(std::nullopt, connected, stage);
        stage = Stage::Port;
        setUpPort();
        setUpProgress();
        stage = Stage::Transfer;
        if (!receiveBlocks(connected))
            return failureReport(std::nullopt, connected, stage);

        stage = Stage::Unpack;
        Unpacker unpacker(m_parts.files, m_parts.state, m_parts.pump);
        const bool writeImage = m_afterTransfer == AfterTransfer::WriteImage;
        if (writeImage)
            unpacker.unpack(m_parts.choices.targetName(), connected);
        connected = false;
        stage = Stage::Completion;
        DumpResult succeeded{DumpResult::End::Succeeded, {}, false};
        succeeded.warning = unpacker.complete(m_parts.state.workFileName());
        succeeded.romNote = m_parts.state.romNote();
        succeeded.image = QFileInfo(m_parts.choices.targetName()).absoluteFilePath();
        const DumpResult done = ended(succeeded);
        if (writeImage)
            m_parts.prompts.messageBox(SystemText::done(), MessageStyle::Plain,
                                       SystemText::doneTitle(),
                                       m_doneDetails ? m_doneDetails(done) : QString());
        m_parts.programEnd.end(0);
        return done;
    } catch (const PlatformFailure& failure) {
        return failureReport(failure.description(), connected, stage);
    } catch (const DumpFailure& failure) {
        m_parts.state.setErrorText(failure.text);
        return failureReport(std::nullopt, connected, stage);
    } catch (const ProgramEnded&) {
        return ended({DumpResult::End::Interrupted, {}, false});
    } catch (const std::exception& failure) {
        return failureReport(QString::fromLocal8Bit(failure.what()), connected, stage);
    }
}

bool DumpDriver::validate()
{
    const bool sizeChosen = imageSizeFor(m_parts.choices.sizeChoice()).has_value();
    if (!m_parts.choices.portChoice().isChosen() || !sizeChosen)
        return refuse(sizeChosen ? SystemText::choosePort() : SystemText::chooseSize());
    const QString target = m_parts.choices.targetName();
    // Without an open work file (a failure report closed it) the target must be
    // chosen again before blocks can be kept.
    if (target.isEmpty() || !m_parts.files.isOpen(FileRole::Work)) {
        const QString choose = SystemText::chooseTarget();
        // A name stands in the field (typed, or left by that report) without its work file.
        return refuse(target.isEmpty() ? choose
                                       : choose + QStringLiteral(" Click the target field, or "
                                                                 "press Enter in it, to choose the "
                                                                 "file the ROM goes into."));
    }
    // A dump that only checks an image reads it, the one that writes it must be able to.
    const auto refusal = m_afterTransfer == AfterTransfer::WriteImage ? unusableTarget(target)
                                                                      : uncheckableImage(target);
    if (refusal)
        return refuse(*refusal);
    return true;
}

bool DumpDriver::refuse(const QString& text)
{
    m_parts.state.setErrorText(text);
    return false;
}

void DumpDriver::setUpPort()
{
    const PortChoice port = m_parts.choices.portChoice();
    if (port.devicePath().isEmpty())
        m_parts.port.setCommPort(port.comNumber());
    else
        m_parts.port.setDevice(port.devicePath());
    m_parts.port.setLineSettings(LineSettings{});
    m_parts.port.setPortOpen(true);
    m_parts.state.setStatus(SystemText::waitingForCalculator());
}

void DumpDriver::setUpProgress()
{
    DumpState& state = m_parts.state;
    // Every dump counts its blocks from 0; a position left over from an earlier dump
    // would end the transfer early and truncate the image.
    state.setPosition(0);
    state.setImageSize(static_cast<float>(imageSizeFor(m_parts.choices.sizeChoice()).value()));
    state.setRomNote({});
    state.setElapsed(0);
    state.show();
}

bool DumpDriver::receiveBlocks(bool& connected)
{
    BlockLink link(m_parts.port, m_parts.files, m_parts.state, m_parts.pump, m_timings);
    DumpSession session(m_parts.choices.sizeChoice(), m_timings, BlockLink::Clock::now());
    // The failure report asks whether the calculator was there, whatever left the link.
    struct Connected final
    {
        const DumpSession& session;
        bool& connected;
        ~Connected() { connected = session.progress().connected; }
    } whenLeaving{session, connected};
    link.run(session, [this](std::int64_t, std::string_view payload) { blockAccepted(payload); });
    return session.phase() == DumpSession::Phase::Succeeded;
}

DumpResult DumpDriver::failureReport(const std::optional<QString>& platformText, bool connected,
                                     Stage stage)
{
    QString text = platformText.value_or(m_parts.state.errorText());
    // Once the image is being written, the program's end closes both files.
    if (m_parts.files.isOpen(FileRole::Work) && !m_parts.files.isOpen(FileRole::Image)) {
        // Closing writes the last payloads; failing that is worth saying beside the
        // failure that ended the dump.
        try {
            m_parts.files.close(FileRole::Work);
        } catch (const PlatformFailure& failure) {
            text += QStringLiteral("\nThe last blocks could not be written to the work file %1: %2")
                        .arg(m_parts.state.workFileName(), failure.description());
        }
    }
    const DumpResult failed = ended({endAfter(stage), text, platformText.has_value()});
    m_parts.prompts.messageBox(text, MessageStyle::Plain, SystemText::errorTitle());
    if (connected)
        m_parts.programEnd.end(1);
    else
        m_parts.port.release(); // a retry must be able to open it again

    return failed;
}

void DumpDriver::blockAccepted(std::string_view payload)
{
    if (++m_acceptedBlocks == 1)
        for (DumpWatcher* watcher : m_watchers)
            watcher->blocksFlowing();
    for (DumpWatcher* watcher : m_watchers)
        watcher->payloadAccepted(m_acceptedBlocks,
                                 QByteArrayView(payload.data(), qsizetype(payload.size())));
}

DumpResult DumpDriver::ended(DumpResult result)
{
    // Told before any box: a person away from the screen learns of the end from outside
    // the windows, and whatever was held for the dump is let go at once.
    result.acceptedBlocks = m_acceptedBlocks;
    for (DumpWatcher* watcher : m_watchers)
        watcher->dumpEnded(result);
    return result;
}

DumpResult::End DumpDriver::endAfter(Stage stage)
{
    switch (stage) {
    case Stage::Validation:
        return DumpResult::End::Refused;
    case Stage::Port:
        return DumpResult::End::PortFailed;
    case Stage::Transfer:
        return DumpResult::End::TransferFailed;
    case Stage::Unpack:
        return DumpResult::End::UnpackFailed;
    case Stage::Completion:
        return DumpResult::End::CompletionFailed;
    }
    return DumpResult::End::TransferFailed;
}
