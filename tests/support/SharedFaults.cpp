// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SharedFaults.h"

#include "support/TestFiles.h"

using namespace std::chrono_literals;
using namespace FaultImages;

// Turns each shared fault into the scenario that withFault() copies into a front end's row. Cases
// name only the fields that differ from FaultScenario's defaults, in the order the struct declares
// them, as designated initializers require. Many cases use the 64-block kSmall image and a wrong
// reply to end the run early at a known block.
FaultScenario faultScenario(SharedFault fault)
{
    // A calculator that answers its 40th block wrongly: the run stops after 39.
    const auto stopAt40 = [] {
        return calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; });
    };
    switch (fault) {
    case SharedFault::JunkBetweenBlocks:
        return {.name = "junk between blocks, stray B and Be",
                .calculator = calculator(kSmall, [](SimulatorOptions& o) {
                    o.junkBeforeHeaders = 6;
                    o.wrongReplyAt = 40;
                })};
    case SharedFault::RejectedAnyway:
        return {.name = "good blocks answered N anyway",
                .calculator = calculator(kSmall, [](SimulatorOptions& o) {
                    // Both rejected blocks come before the wrong reply at block 8, so the run
                    // meets them before it stops.
                    o.rejectAnyway = {2, 5};
                    o.wrongReplyAt = 8;
                })};
    case SharedFault::SlowJitterySender:
        return {.name = "slow, jittery sender",
                .calculator = calculator(kSmall, [](SimulatorOptions& o) {
                    // Stopping at the fourth block keeps the run short, with 20 to 50 ms between
                    // bytes.
                    o.wrongReplyAt = 4;
                    o.byteGapMin = 20ms;
                    o.byteGapMax = 50ms;
                })};
    case SharedFault::WrongFirstReply:
        return {.name = "wrong reply to the first block",
                .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 1; })};
    case SharedFault::DeviceVanishes:
        return {.name = "device vanishes after 5 blocks",
                .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.vanishAfter = 5; })};
    case SharedFault::WorkFileRefusesBlock:
        // The 244-byte limit holds 30 blocks of 8 bytes and 4 bytes of the 31st, hence DiskFull.
        return {.name = "work file refuses the 31st block",
                .setup = Setup::FileSizeLimit,
                .calculator = calculator(kSmall),
                .kept = Kept::DiskFull};
    case SharedFault::InterruptDuringTransfer:
        // At 7 image bytes a block this image has 2000 blocks, so the interrupt after 300 falls
        // well inside the transfer.
        return {.name = "interrupt during transfer",
                .calculator = calculator(makeTestImage(7 * 2000)),
                .interruptAfter = 300,
                .kept = Kept::LastInFlight};
    case SharedFault::TargetNamedLikeWork:
        return {.name = "target named like its work file", .setup = Setup::TargetIsWork};
    case SharedFault::TargetIsPipe:
        return {.name = "target is a pipe", .setup = Setup::TargetIsPipe};
    case SharedFault::EarlierWorkOfAnotherRom:
        // The earlier image has kSmall's length, so the two differ in content and not in size.
        return {.name = "earlier work file of another ROM kept, stop at block 40",
                .calculator = stopAt40(),
                .earlierWork = packImage(makeTestImage(kSmall.size(), 7))};
    case SharedFault::EarlierWorkOfSameRom:
        // The run stops after 39 blocks, but the earlier file matches them all and must keep its
        // full 64.
        return {.name = "earlier work file of the same ROM kept, stop at block 40",
                .calculator = stopAt40(),
                .earlierWork = packImage(kSmall),
                .earlierWorkStays = true};
    case SharedFault::EndlessRejects:
        return {.name = "endless rejects of block 3",
                .calculator =
                    calculator(kSmall, [](SimulatorOptions& o) { o.endlessRejectsOf = 3; })};
    case SharedFault::NoSuchPort:
        return {.name = "port does not exist", .setup = Setup::NoSuchPort};
    case SharedFault::BusyPort:
        return {.name = "port busy", .setup = Setup::BusyPort, .calculator = calculator(kSmall)};
    }
    // Reached only by a value outside the enum. The switch has no default, so the compiler can
    // warn of an enumerator without a case.
    return {};
}
