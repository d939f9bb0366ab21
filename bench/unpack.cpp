// SPDX-License-Identifier: GPL-3.0-or-later
// Times the unpacker in-process: a complete work file to the image, headless or with
// both windows shown on the screen and pumped as during a dump.
// Usage: bench_unpack --write-work FILE --size 1|2
//        bench_unpack --work FILE --size 1|2 --output FILE [--windows] [--runs N]

#include "AutoPrompts.h"
#include "dump/DumpState.h"
#include "dump/Unpacker.h"
#include "platform/ProgramResources.h"
#include "simulator/CalculatorSimulator.h"
#include "ui/GuiProgram.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Either writes the packed work file of a generated image, or unpacks such a file repeatedly and
// reports the fastest and median times. Three pointers in main select the files, state and event
// pump, from Headless by default or from a GuiProgram with --windows, so that unpackOnce runs the
// same steps in both cases. The expected image is generated again from --size, which must
// therefore match the size the work file was written with.
struct Headless
{
    ProgramResources program{nullptr};
    DumpState state;
};

// One unpack as the dump runs it, up to the image being in place; the work file stays.
double unpackOnce(BinaryFiles& files, DumpState& state, EventPump& pump, float imageSize,
                  const QString& work, const QString& output)
{
    // Set before the timer starts; opening the work file, unpacking and completing the image are
    // all timed.
    state.setImageSize(imageSize);
    QElapsedTimer timer;
    timer.start();
    files.open(FileRole::Work, work);
    Unpacker unpacker(files, state, pump);
    bool connected = true;
    unpacker.unpack(output, connected);
    // The next run opens the same work file again, so it has to survive this one.
    unpacker.complete(work, Unpacker::WorkFile::Kept);
    return timer.nsecsElapsed() / 1e9;
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    // A short write counts as failure, and flush() brings out errors on buffered data that closing
    // in the destructor would not report.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption writeWork(QStringLiteral("write-work"),
                                       QStringLiteral("Write the work file of the test image."),
                                       QStringLiteral("file"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("The work file."),
                                  QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("1 or 2 (MB)."),
                                  QStringLiteral("1|2"), QStringLiteral("2"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The image file."),
                                    QStringLiteral("file"));
    const QCommandLineOption windows(QStringLiteral("windows"),
                                     QStringLiteral("Both windows shown and pumped."));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Repetitions."),
                                  QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({writeWork, work, size, output, windows, runs});
    parser.process(app);
    // Only "1" selects 1 MB; any other value means 2 MB.
    const qint64 imageSize = (parser.value(size) == QLatin1String("1") ? 1 : 2) * qint64(1048576);
    const QByteArray image = makeTestImage(imageSize);

    // Needs only --size besides its own file name, so it returns before --work and --output are
    // required.
    if (parser.isSet(writeWork))
        return writeFile(parser.value(writeWork), packImage(image)) ? 0 : 1;
    if (!parser.isSet(work) || !parser.isSet(output)) {
        std::fprintf(stderr, "usage: see the head of unpack.cpp\n");
        return 2;
    }

    AutoPrompts prompts;
    // Declared after prompts, which it uses, so that it is destroyed first.
    std::unique_ptr<GuiProgram> program;
    Headless headless;
    BinaryFiles* files = &headless.program.files;
    DumpState* state = &headless.state;
    EventPump* pump = &headless.program.pump;
    if (parser.isSet(windows)) {
        program = std::make_unique<GuiProgram>(prompts, nullptr);
        files = &program->files();
        state = &program->dumpState();
        pump = &program->pump();
        program->form1().show();
        state->show();
        state->startClock();
        // Lets the windows handle their pending show and paint events now, not inside the first
        // timed run.
        QApplication::processEvents();
    }

    std::vector<double> seconds;
    // toInt() gives 0 for text that is no number, and max() raises that to one run, so seconds is
    // never empty when front() and the median are read.
    for (int run = 0; run < std::max(1, parser.value(runs).toInt()); ++run) {
        // Both sizes are powers of two, so the conversion to float is exact.
        seconds.push_back(unpackOnce(*files, *state, *pump, static_cast<float>(imageSize),
                                     parser.value(work), parser.value(output)));
        QFile written(parser.value(output));
        // unpackOnce reports no failure, so a failed unpack shows up here, as a missing or
        // differing image. Reading back happens after the timer has been read and does not count.
        if (!written.open(QIODevice::ReadOnly) || written.readAll() != image) {
            std::fprintf(stderr, "bench_unpack: the image is wrong\n");
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    // With 5 runs the median is element 2, the middle one; with 4 it is also element 2, the upper
    // of the middle pair.
    std::printf("unpack_seconds min %.4f median %.4f\n", seconds.front(),
                seconds[seconds.size() / 2]);
    return 0;
}
