// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DumpTimings.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class BinaryFiles;
class DumpChoices;
class DumpWatcher;
class EventPump;
class ProgramEnd;
class DumpState;
class Prompts;
class SerialControl;

// How a dump ended, for front ends that report it further (an exit code).
struct DumpResult
{
    enum class End {
        Succeeded,
        Refused,        // a choice was missing or unusable; nothing was opened
        PortFailed,     // the port could not be set up
        TransferFailed, // the link or the work file failed while blocks came in
        UnpackFailed,
        CompletionFailed, // the image could not be put in place, or the work file deleted
        Interrupted,      // the program was ended meanwhile (a window closed, a signal)
        Busy,             // a dump is already running
    };
    End end = End::Succeeded;
    QString message;
    bool platformFailure = false; // message is the platform's own description
    qint64 acceptedBlocks = 0;    // payloads this dump wrote to the work file
    QString warning{};            // beside a success: the work file could not be deleted, say
    QString romNote{};            // beside a success: why the image is not the size chosen
    QString image{};              // after a success: the image's absolute path
};

// The references the dump works with, bundled; all of them outlive the driver.
struct DumpContext
{
    SerialControl& port;
    BinaryFiles& files;
    Prompts& prompts;
    EventPump& pump;
    ProgramEnd& programEnd;
    DumpState& state;
    DumpChoices& choices;
};

// A whole dump: check the choices, open the port, receive every block, unpack the
// image, end the program. Every failure leaves through one report.
class DumpDriver final
{
public:
    explicit DumpDriver(DumpContext parts, DumpTimings timings = {});

    // What becomes of the blocks once they are all in: the image (and the "Done !" box),
    // or nothing but what the watchers made of them, when a dump only checks an image.
    enum class AfterTransfer { WriteImage, DropBlocks };
    void setAfterTransfer(AfterTransfer after) { m_afterTransfer = after; }

    DumpResult dump();
    bool isRunning() const { return m_running; }
    void addWatcher(DumpWatcher& watcher) { m_watchers.push_back(&watcher); }

    // What the success box says below its own words, made from the result; without it
    // the box says no more.
    using DoneDetails = std::function<QString(const DumpResult&)>;
    void setDoneDetails(DoneDetails details) { m_doneDetails = std::move(details); }

private:
    enum class Stage { Validation, Port, Transfer, Unpack, Completion };

    DumpResult run();
    bool validate();
    void setUpPort();
    void setUpProgress();
    bool receiveBlocks(bool& connected);
    DumpResult failureReport(const std::optional<QString>& platformText, bool connected,
                             Stage stage);
    bool refuse(const QString& text);
    static DumpResult::End endAfter(Stage stage); // how a failure report at stage ends
    void blockAccepted(std::string_view payload);
    DumpResult ended(DumpResult result);

    DumpContext m_parts;
    DumpTimings m_timings;
    AfterTransfer m_afterTransfer = AfterTransfer::WriteImage;
    bool m_running = false;
    qint64 m_acceptedBlocks = 0;
    std::vector<DumpWatcher*> m_watchers;
    DoneDetails m_doneDetails;
};
