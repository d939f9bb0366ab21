// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpDriver.h"
#include "dump/DumpState.h"
#include "files/TargetSelection.h"
#include "platform/InterruptSignals.h"
#include "platform/ProgramResources.h"
#include "ui/DesktopPresence.h"
#include "ui/Form1.h"
#include "ui/Form2Loader.h"
#include "ui/ProgressEnd.h"
#include "ui/RememberedChoices.h"
#include "ui/StopQuestion.h"

class Form2;
class Prompts;

// The windowed program: both windows, the serial control, the dump's files and
// the handlers that tie them together. With a settings file it offers the choices of
// the last successful dump and keeps those of the next.
class GuiProgram final
{
public:
    GuiProgram(Prompts& prompts, ProgramEnd::Quit quit, DumpTimings timings = {},
               DesktopPresence::Settings desktop = {}, const QString& settingsFile = {});
    ~GuiProgram();
    GuiProgram(const GuiProgram&) = delete;
    GuiProgram& operator=(const GuiProgram&) = delete;

    Form1& form1() { return m_form1; }
    Form2& form2() { return m_form2.form(); }
    DumpState& dumpState() { return m_dumpState; }
    SerialControl& port() { return m_resources.port; }
    BinaryFiles& files() { return m_resources.files; }
    ProgramEnd& programEnd() { return m_resources.programEnd; }
    EventPump& pump() { return m_resources.pump; }
    const DumpResult& lastDump() const { return m_lastDump; }
    StopQuestion& stopQuestion() { return m_stopQuestion; }

    // SIGTERM (a logout), SIGHUP and Ctrl-C stop the program in order, as a closed
    // window does while nothing is asked: the blocks written, the work file kept, the
    // port and everything held for the dump let go. Watched while the result lives;
    // nothing, with the reason in error, when they cannot be.
    std::unique_ptr<InterruptSignals> watchStopSignals(QString& error);

    // The last successful dump's port, size and folder, where they still exist.
    void offerRememberedChoices();

private:
    std::unique_ptr<Form2> makeForm2();

    ProgramResources m_resources;
    DumpState m_dumpState;
    // The progress window belongs to the main window (it stays above it and comes to
    // the front with it), so it is torn down first: its owner here deletes it before
    // the main window would.
    Form1 m_form1;
    Form2Loader m_form2;
    TargetSelection m_targetSelection;
    RememberedChoices m_remembered;
    ProgressEnd m_progressEnd{m_dumpState};
    DumpDriver m_driver;
    DumpResult m_lastDump;
    StopQuestion m_stopQuestion{m_dumpState, m_resources.programEnd};
    DesktopPresence m_desktop;
};
