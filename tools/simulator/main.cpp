// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/RomSizes.h"
#include "simulator/CalculatorSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <ctime>

using namespace std::chrono_literals;

namespace {

// main returns this 2 as the exit status, which keeps setup errors apart from the 128 + signal of
// a stopped run.
int fail(const QString& message)
{
    std::fprintf(stderr, "brevin-sim: %s\n", qPrintable(message));
    return 2;
}

// Returns the signal number once SIGINT/SIGTERM is pending, 0 when the timeout passed.
int waitForSignal(const sigset_t& stopSignals, std::chrono::milliseconds timeout)
{
    // Splits the milliseconds into whole seconds and nanoseconds: 1500 ms becomes 1 s and
    // 500,000,000 ns.
    const timespec wait{static_cast<time_t>(timeout.count() / 1000),
                        static_cast<long>(timeout.count() % 1000) * 1'000'000};
    // The signals must already be blocked in the calling thread, or their default action could end
    // the process before they are collected here. A timeout and an interrupted wait both give -1
    // and so come back as 0.
    const int caught = sigtimedwait(&stopSignals, nullptr, &wait);
    return caught > 0 ? caught : 0;
}

// The simulator's options, declared on a parser.
struct OptionSet
{
    // The default named in the help and the one the parser applies both come from the front entry
    // of kRomSizes, so they stay in step.
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("Test image of the ROM size %1 (default %2).")
                                .arg(sizeWordsExplained(), fromEngine(kRomSizes.front().word)),
                            sizeWords(u"|"), fromEngine(kRomSizes.front().word)};
    QCommandLineOption image{QStringLiteral("image"),
                             QStringLiteral("Serve the bytes of this file."),
                             QStringLiteral("file")};
    QCommandLineOption write{QStringLiteral("write-image"),
                             QStringLiteral("Save the served image to this file."),
                             QStringLiteral("file")};
    QCommandLineOption paced{QStringLiteral("paced"),
                             QStringLiteral("Send at the real line rate.")};
    QCommandLineOption delivery{
        QStringLiteral("delivery"),
        QStringLiteral("How the bytes are written: joined (the reply and the next block in one "
                       "write, the default), apart (the reply, any junk and the block each in a "
                       "write of its own), split (as apart, the block cut into 2 to 4 writes at "
                       "random points), bytes (a write per byte), adapter:N (the real line "
                       "rate, handed over in bursts every N ms like a USB adapter's latency "
                       "timer)."),
        QStringLiteral("mode"), QStringLiteral("joined")};
    QCommandLineOption junk{QStringLiteral("junk"),
                            QStringLiteral("Stray bytes before every header."), QStringLiteral("n"),
                            QStringLiteral("0")};
    QCommandLineOption corrupt{
        QStringLiteral("corrupt-every"),
        QStringLiteral("Corrupt every n-th block once on its way (0: none)."), QStringLiteral("n"),
        QStringLiteral("0")};
    QCommandLineOption stay{QStringLiteral("stay"),
                            QStringLiteral("After the last block keep the line open, silent, "
                                           "until stopped, as a calculator whose ROM has ended.")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed for junk and corruption (default 1)."),
                            QStringLiteral("n"), QStringLiteral("1")};
};

// The image to serve: a file's bytes or a test image of a ROM size; an error text when
// neither can be had.
QString readImage(const QCommandLineParser& parser, const OptionSet& set, SimulatorOptions& options)
{
    // A file takes precedence: with --image given, --size is neither used nor checked.
    if (parser.isSet(set.image)) {
        QFile file(parser.value(set.image));
        if (!file.open(QIODevice::ReadOnly))
            return file.fileName() + QStringLiteral(": ") + file.errorString();
        options.image = file.readAll();
        return {};
    }
    // An unknown word is turned into SizeChoice::None, so it needs no error path of its own: the
    // test for a missing size below covers it.
    const auto size =
        imageSizeFor(sizeChoiceForWord(parser.value(set.size)).value_or(SizeChoice::None));
    if (!size)
        return QStringLiteral("--size takes %1").arg(sizeWordsInProse());
    options.image = makeTestImage(*size);
    return {};
}

// How the bytes go out: junk, corruption, pacing and delivery; an error text for a bad value.
QString readDelivery(const QCommandLineParser& parser, const OptionSet& set,
                     SimulatorOptions& options)
{
    // A failed conversion yields 0, which is also a valid value here, so each number needs its own
    // flag to tell "abc" from "0". toUInt also refuses a negative seed.
    bool ok = true;
    const int junk = parser.value(set.junk).toInt(&ok);
    bool corruptOk = true;
    const int corruptEvery = parser.value(set.corrupt).toInt(&corruptOk);
    bool seedOk = true;
    options.seed = parser.value(set.seed).toUInt(&seedOk);
    if (!ok || junk < 0 || !corruptOk || corruptEvery < 0 || !seedOk)
        return QStringLiteral("--junk, --corrupt-every and --seed take whole numbers >= 0");
    options.junkBeforeHeaders = junk;
    options.paced = parser.isSet(set.paced);
    if (!parseDelivery(parser.value(set.delivery), options))
        return QStringLiteral("--delivery takes joined, apart, split, bytes or adapter:N "
                              "(N from 1 to 1000 ms)");
    // Depends on the image already being in options; before readImage has run, the count would be
    // 0 and no block would be marked.
    const int blocks = blockCount(options.image.size());
    // With n = 3 and 10 blocks this marks 3, 6 and 9. The test for n > 0 is needed because a step
    // of 0 would never get past the last block. Numbers come in ascending order, so the end of the
    // set is the right insertion hint.
    for (int block = corruptEvery; corruptEvery > 0 && block <= blocks; block += corruptEvery)
        options.corruptInTransit.insert(options.corruptInTransit.end(), block);
    return {};
}

// Serves until the image is accepted (and then on, when staying) or a stop signal
// arrives; the signal, 0 for done.
int serve(CalculatorSimulator& simulator, const sigset_t& stopSignals, bool stay)
{
    int caught = 0;
    // waitUntilDone(0ms) just looks; the pause of each round is the 100 ms wait for a signal, so
    // the end of the transfer is noticed within about that time. With stay set it is not asked at
    // all, and a stop signal is what ends the loop.
    while ((stay || !simulator.waitUntilDone(0ms)) && caught == 0) {
        caught = waitForSignal(stopSignals, 100ms);
        // SIGUSR1 asks for a progress line and is not a stop: caught goes back to 0 so that the
        // loop carries on.
        if (caught == SIGUSR1) {
            std::printf("ACCEPTED %d\n", simulator.acceptedBlocks());
            std::fflush(stdout);
            caught = 0;
        }
    }
    return caught;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevin-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays a TI-92 sending its ROM over a pseudo-terminal. The first "
        "line on stdout is \"PTY <device>\"; SIGUSR1 prints \"ACCEPTED <blocks>\"."));
    parser.addHelpOption();
    const OptionSet set;
    parser.addOptions({set.size, set.image, set.write, set.paced, set.delivery, set.junk,
                       set.corrupt, set.stay, set.seed});
    // Prints the help or a parse error and exits the process itself, so the code below runs with
    // known options only.
    parser.process(app);

    SimulatorOptions options;
    // The order matters: readDelivery derives the corrupted blocks from the size of the image that
    // readImage stores. The first error text ends the program before a pty is opened.
    for (const auto read : {readImage, readDelivery}) {
        if (const QString error = read(parser, set, options); !error.isEmpty())
            return fail(error);
    }
    // Taken now because options is moved into the simulator further down, while the summary still
    // needs the total.
    const int blocks = blockCount(options.image.size());
    if (parser.isSet(set.write)) {
        QFile file(parser.value(set.write));
        // A short write, such as on a full disk, counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(options.image) != options.image.size())
            return fail(file.fileName() + QStringLiteral(": ") + file.errorString());
    }

    // Blocked before the serving thread exists, so only sigtimedwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1); // a count of the blocks so far, for the benchmark
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CalculatorSimulator simulator(std::move(options));
    if (!simulator.start())
        return fail(simulator.errorString());
    // The path is known once start() has succeeded. The flush matters when stdout is a pipe:
    // without it the line would sit in the buffer while the reader waits for the device name.
    std::printf("PTY %s\n", qPrintable(simulator.ptyPath()));
    std::fflush(stdout);

    const int caught = serve(simulator, stopSignals, parser.isSet(set.stay));
    // Read once, so that the printed total and the resends derived from it agree. With 12 sent and
    // 10 accepted, resends is 2; a block still under way when a signal arrives is counted there as
    // well.
    const int sent = simulator.sentBlocks();
    // DONE also covers a signal that comes after the whole image was accepted, the usual end of a
    // run with --stay.
    std::printf("%s blocks %d/%d, sent %d, resends %d, checksum mismatches %d\n",
                caught == 0 || simulator.imageAccepted() ? "DONE" : "STOPPED",
                simulator.acceptedBlocks(), blocks, sent, sent - simulator.acceptedBlocks(),
                simulator.checksumMismatches());
    std::fflush(stdout);
    // A stop before the image was accepted follows the shell convention of 128 plus the signal
    // number: 130 for SIGINT, 143 for SIGTERM. A signalled run also skips the final pause below.
    if (caught != 0)
        return simulator.imageAccepted() ? 0 : 128 + caught;
    // Closing the master discards what the receiver has not read yet, the last "O" too.
    waitForSignal(stopSignals, 1000ms);
    return 0;
}
