// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulator/CalculatorSimulator.h"
#include "support/FaultSetUps.h"
#include "support/NothingLost.h"

#include <QByteArray>

#include <iterator>

// The faults the window's dump and brevin-cli both meet: what happens on the line and to
// the files is said once here; each front end's table says what it shows of it. A fault
// added here is a warning in every front end's switch until it says what it expects.
enum class SharedFault {
    JunkBetweenBlocks,
    RejectedAnyway,
    SlowJitterySender,
    WrongFirstReply,
    DeviceVanishes,
    WorkFileRefusesBlock,
    InterruptDuringTransfer,
    TargetNamedLikeWork,
    TargetIsPipe,
    EarlierWorkOfAnotherRom,
    EarlierWorkOfSameRom,
    EndlessRejects,
    NoSuchPort,
    BusyPort,
};

inline constexpr SharedFault kSharedFaults[] = {
    SharedFault::JunkBetweenBlocks,
    SharedFault::RejectedAnyway,
    SharedFault::SlowJitterySender,
    SharedFault::WrongFirstReply,
    SharedFault::DeviceVanishes,
    SharedFault::WorkFileRefusesBlock,
    SharedFault::InterruptDuringTransfer,
    SharedFault::TargetNamedLikeWork,
    SharedFault::TargetIsPipe,
    SharedFault::EarlierWorkOfAnotherRom,
    SharedFault::EarlierWorkOfSameRom,
    SharedFault::EndlessRejects,
    SharedFault::NoSuchPort,
    SharedFault::BusyPort,
};
static_assert(std::size(kSharedFaults) == static_cast<std::size_t>(SharedFault::BusyPort) + 1,
              "every shared fault runs in both tables");

// What a fault does: the calculator, the set-up around the run and what the work file
// must keep.
struct FaultScenario
{
    const char* name = "";
    Setup setup = Setup::None;
    SimulatorOptions calculator{};
    int interruptAfter = 0; // the program is ended, as by Ctrl-C, after this many blocks
    Kept kept = Kept::Accepted;
    // In the work file before the dump, kept there by declining to replace it.
    QByteArray earlierWork{};
    bool earlierWorkStays = false; // every block of the dump matched it, so it stays whole
};

FaultScenario faultScenario(SharedFault fault);

// A front end's row for fault: its expectations with the fault's scenario filled in.
template <typename Row> Row withFault(SharedFault fault, Row row)
{
    FaultScenario scenario = faultScenario(fault);
    row.setup = scenario.setup;
    row.calculator = std::move(scenario.calculator);
    row.interruptAfter = scenario.interruptAfter;
    row.kept = scenario.kept;
    row.earlierWork = std::move(scenario.earlierWork);
    row.earlierWorkStays = scenario.earlierWorkStays;
    return row;
}
