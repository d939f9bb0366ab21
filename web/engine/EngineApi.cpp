// SPDX-License-Identifier: GPL-3.0-or-later
// The dump engine as the web page calls it: plain C functions over DumpSession, the size
// table, the texts and the seven-bit unpacking. Times are milliseconds as
// performance.now() gives them; texts are UTF-8 and stay valid until the next call that
// returns one of the same kind.
#include "engine/DumpSession.h"
#include "engine/DumpTexts.h"
#include "engine/RomEnding.h"
#include "engine/RomSizes.h"
#include "engine/SevenBit.h"
#include "engine/TimeToGo.h"

#include <chrono>
#include <emscripten/emscripten.h>
#include <string>
#include <variant>

namespace {

using Clock = DumpSession::Clock;

Clock::time_point timeAt(double ms)
{
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

double msOf(Clock::time_point time)
{
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// The last action taken from a session, read field by field.
DumpAction lastAction;

// A text handed out; JavaScript copies it before it asks for the next one.
std::string handedOut;

const char* handOut(std::string text)
{
    handedOut = std::move(text);
    return handedOut.c_str();
}

std::string workFileText;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brevin_text_title()
{
    return handOut(DumpTexts::title());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_text_start()
{
    return handOut(DumpTexts::startButton());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_text_time_elapsed()
{
    return handOut(DumpTexts::timeElapsedCaption());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_text_time_to_go()
{
    return handOut(DumpTexts::timeToGoCaption());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_text_converting()
{
    return handOut(DumpTexts::converting());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_text_done()
{
    return handOut(DumpTexts::done());
}

EMSCRIPTEN_KEEPALIVE int brevin_size_count()
{
    return int(kRomSizes.size());
}

EMSCRIPTEN_KEEPALIVE const char* brevin_size_label(int row)
{
    const auto size = romSizeFor(sizeChoiceAt(row));
    return handOut(size ? std::string(size->label) : std::string());
}

// Bytes of the image of a row; 0 for a row the table does not have.
EMSCRIPTEN_KEEPALIVE double brevin_size_bytes(int row)
{
    return double(imageSizeFor(sizeChoiceAt(row)).value_or(0));
}

EMSCRIPTEN_KEEPALIVE DumpSession* brevin_session_new(int row, double nowMs)
{
    const SizeChoice size = sizeChoiceAt(row);
    if (size == SizeChoice::None)
        return nullptr;
    return new DumpSession(size, DumpTimings{}, timeAt(nowMs));
}

EMSCRIPTEN_KEEPALIVE void brevin_session_free(DumpSession* session)
{
    delete session;
}

EMSCRIPTEN_KEEPALIVE int brevin_session_bytes_wanted(const DumpSession* session)
{
    return int(session->bytesWanted());
}

// Takes at most bytes_wanted() of the bytes and returns how many it took.
EMSCRIPTEN_KEEPALIVE int brevin_session_received(DumpSession* session, const char* bytes,
                                                 int length, double nowMs)
{
    return int(session->received(std::string_view(bytes, std::size_t(length)), timeAt(nowMs)));
}

EMSCRIPTEN_KEEPALIVE void brevin_session_time_passed(DumpSession* session, double nowMs)
{
    session->timePassed(timeAt(nowMs));
}

// When the session must be asked again without bytes; -1 while the wait has no end.
EMSCRIPTEN_KEEPALIVE double brevin_session_deadline(const DumpSession* session)
{
    const auto deadline = session->deadline();
    return deadline ? msOf(*deadline) : -1;
}

// The dump's clock at nowMs in whole seconds, from the first block on; 0 before it.
EMSCRIPTEN_KEEPALIVE double brevin_session_elapsed_seconds(const DumpSession* session, double nowMs)
{
    return double(session->progress().clock.secondsAt(timeAt(nowMs)));
}

// 1 when silence from now on is the calculator's end, not a loss.
EMSCRIPTEN_KEEPALIVE int brevin_session_silence_ends(const DumpSession* session)
{
    return session->silenceEnds() ? 1 : 0;
}

// 0 awaiting a block, 1 awaiting a reply, 2 succeeded, 3 failed.
EMSCRIPTEN_KEEPALIVE int brevin_session_phase(const DumpSession* session)
{
    return int(session->phase());
}

// The size row of the ROM the accepted blocks make; -1 while none.
EMSCRIPTEN_KEEPALIVE int brevin_session_rom_row(const DumpSession* session)
{
    return int(session->romSize());
}

// 0 when nothing is left to do, 1 send action_byte(), 2 keep action_payload().
EMSCRIPTEN_KEEPALIVE int brevin_session_next_action(DumpSession* session)
{
    auto action = session->nextAction();
    if (!action)
        return 0;
    lastAction = std::move(*action);
    return lastAction.kind == DumpAction::Kind::SendChecksum ? 1 : 2;
}

EMSCRIPTEN_KEEPALIVE int brevin_action_byte()
{
    return int(static_cast<unsigned char>(lastAction.byte));
}

EMSCRIPTEN_KEEPALIVE const char* brevin_action_payload()
{
    return lastAction.payload.data();
}

EMSCRIPTEN_KEEPALIVE int brevin_action_payload_length()
{
    return int(lastAction.payload.size());
}

EMSCRIPTEN_KEEPALIVE double brevin_progress_position(const DumpSession* session)
{
    return double(session->progress().position);
}

EMSCRIPTEN_KEEPALIVE double brevin_progress_image_size(const DumpSession* session)
{
    return double(session->progress().imageSize);
}

EMSCRIPTEN_KEEPALIVE int brevin_progress_connected(const DumpSession* session)
{
    return session->progress().connected ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* brevin_progress_status(const DumpSession* session)
{
    return session->progress().status.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* brevin_progress_rom_note(const DumpSession* session)
{
    return session->progress().romNote.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* brevin_progress_error(const DumpSession* session)
{
    return session->progress().errorText.c_str();
}

// t seconds as hours * 10000 + minutes * 100 + seconds; -1 when no time of day shows it.
EMSCRIPTEN_KEEPALIVE int brevin_time_split(int t)
{
    const auto parts = TimeToGo::split(t);
    if (!parts)
        return -1;
    return parts->hours * 10000 + parts->minutes * 100 + parts->seconds;
}

// The time to go after t seconds at position of imageSize; -1 when there is none.
EMSCRIPTEN_KEEPALIVE int brevin_time_remaining(int t, double position, double imageSize)
{
    return TimeToGo::remaining(t, position, imageSize).value_or(-1);
}

// The size row a work file of workBytes makes an image of, the size given being `row`,
// or -1 when none can be made; work_file_text() then says why, or else why the image
// is not the size given (empty when it is).
EMSCRIPTEN_KEEPALIVE int brevin_work_file_rom(double workBytes, int row)
{
    const auto held = romInWorkFile(std::int64_t(workBytes), sizeChoiceAt(row));
    if (const auto* refusal = std::get_if<std::string>(&held)) {
        workFileText = *refusal;
        return -1;
    }
    const WorkFileRom& rom = std::get<WorkFileRom>(held);
    workFileText = rom.note;
    return int(rom.size);
}

EMSCRIPTEN_KEEPALIVE const char* brevin_work_file_text()
{
    return workFileText.c_str();
}

// Why a work file of `held` bytes makes no image of imageSize bytes, or "" when it is
// long enough.
EMSCRIPTEN_KEEPALIVE const char* brevin_work_file_too_short(double held, double imageSize)
{
    const std::int64_t needed = SevenBit::workBytesNeeded(std::int64_t(imageSize));
    if (std::int64_t(held) >= needed)
        return handOut({});
    return handOut(
        DumpTexts::workFileTooShort(std::int64_t(held), std::int64_t(imageSize), needed));
}

// Unpacks the image of imageSize bytes into out from a work file of workLength bytes;
// 0 when all is unpacked, else the first image position whose bytes lack bit 7, or -1
// when the work file is too short for the image.
EMSCRIPTEN_KEEPALIVE double brevin_unpack(const char* work, double workLength, double imageSize,
                                          char* out)
{
    const auto size = std::int64_t(imageSize);
    if (std::int64_t(workLength) < SevenBit::workBytesNeeded(size))
        return -1;
    const auto failed =
        SevenBit::unpack(std::string_view(work, std::size_t(workLength)), 1, size, out);
    return failed ? double(*failed) : 0;
}

} // extern "C"
