// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"

#include "cli/CliOptions.h"
#include "cli/DumpCommand.h"
#include "cli/ExitCodes.h"
#include "cli/PortCommands.h"
#include "cli/RecoveryCommand.h"

#include <cstdio>
#include <unistd.h>

// Parses the arguments, then hands the run to the command for its mode and returns that command's
// outcome. Listing and recovery return from the switch; dumping and verifying both go on to
// runDump, after a serial number, if given, is turned into a port. The port source is called only
// when listing or looking up.
CliOutcome runCli(const QStringList& arguments, const PortSource& ports)
{
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.options)
        return parsed.outcome;
    CliOptions options = *parsed.options;
    const bool live = ::isatty(STDERR_FILENO) == 1;
    switch (options.mode) {
    case CliOptions::Mode::ListPorts:
        return {listPorts(ports(), stdout, stderr), {}};
    case CliOptions::Mode::Recover:
        return runRecovery(options, live);
    case CliOptions::Mode::Dump:
    case CliOptions::Mode::Verify:
        break;
    }
    if (!options.serialNumber.isEmpty()) {
        // Looked up now, so a re-plugged adapter is found under whatever name it got.
        const SerialLookup lookup = portWithSerialNumber(ports(), options.serialNumber);
        if (!lookup.port)
            return CliOutcome::failure(ExitCode::PortOrFile, lookup.error);
        // Until here the port still holds the "serial:" text itself, which names no device.
        options.port = *lookup.port;
    }
    return runDump(options, ::isatty(STDIN_FILENO) == 1, live);
}
