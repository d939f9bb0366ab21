// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpChoices.h"
#include "dump/DumpDriver.h"
#include "dump/DumpState.h"
#include "files/WorkFile.h"
#include "platform/ProgramResources.h"
#include "simulator/CalculatorSimulator.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>

// The user's choices without a window.
class PlainChoices final : public DumpChoices
{
public:
    PortChoice port;
    SizeChoice size = SizeChoice::None;
    QString target;
    bool running = false;

    PortChoice portChoice() const override { return port; }
    SizeChoice sizeChoice() const override { return size; }
    QString targetName() const override { return target; }
    void setDumpRunning(bool isRunning) override { running = isRunning; }
};

// A headless dump against the simulated calculator: real port, real files.
struct DumpHarness
{
    QTemporaryDir dir; // outlives every file the dump opens in it
    ProgramResources program{[this](int code) { quitCode = code; }};
    BinaryFiles& files = program.files;
    SerialControl& port = program.port;
    ProgramEnd& programEnd = program.programEnd;
    EventPump& pump = program.pump;
    int quitCode = -1; // what the program's end was given
    ScriptedPrompts prompts;
    DumpState state;
    PlainChoices choices;
    QString work; // the chosen target's work file
    DumpTimings settings;
    std::unique_ptr<CalculatorSimulator> calculator;

    // Chooses device, size and target, and opens the work file as the window would.
    void choose(const QString& device, SizeChoice size)
    {
        choices.port = PortChoice::device(device);
        choices.size = size;
        choices.target = dir.filePath(QStringLiteral("ti92.rom"));
        work = dir.filePath(QStringLiteral("ti92.tmp"));
        state.setWorkFileName(work);
        openWorkFile(files, work);
    }

    bool startCalculator(SimulatorOptions options, SizeChoice size)
    {
        calculator = std::make_unique<CalculatorSimulator>(std::move(options));
        if (!calculator->start())
            return false;
        choose(calculator->ptyPath(), size);
        return true;
    }

    DumpResult run()
    {
        DumpDriver driver({port, files, prompts, pump, programEnd, state, choices}, settings);
        return driver.dump();
    }
};
