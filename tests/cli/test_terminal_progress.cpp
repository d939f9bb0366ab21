// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalOutput.h"
#include "cli/TerminalProgress.h"
#include "dump/DumpState.h"
#include "support/StreamCapture.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// Checks the progress lines written to a captured stream as the dump state changes. The state
// drives everything: size, status, clock and position are set in turn, and the stream's text is
// then read back.
class TestTerminalProgress final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rate and times come from the dump's clock, started when the first block came,
    // and the conversion is timed from its own start.
    void ratesAndTimesAreTheDumpsClock()
    {
        const StreamCapture stream;
        QVERIFY(stream.file());
        DumpState state;
        TerminalOutput output(stream.file(), false);
        TerminalProgress progress(output, state);
        state.setImageSize(1000);
        state.setStatus(QStringLiteral("Connected..."));
        // Backdating the clock avoids a real wait: 500 bytes in 10 s give 50 B/s, and the 500
        // bytes left take another 10 s.
        state.startClock(DumpState::Clock::now() - 10s);
        state.setPosition(500);
        QVERIFY2(stream.text().contains("500/1000 50.0% 50 B/s elapsed 0:00:10 to go "
                                        "0:00:10\n"),
                 stream.text().constData());

        state.restartCount(DumpState::Clock::now());
        state.setStatus(QStringLiteral("Converting..."));
        state.setPosition(600);
        const QByteArray lines = stream.text();
        // The ending is matched up to the line break, so a rate or a time printed after 60.0%
        // would fail the test.
        QVERIFY2(lines.endsWith("Converting...\nConverting... 600/1000 60.0%\n"),
                 lines.constData());
    }
};

QTEST_GUILESS_MAIN(TestTerminalProgress)
#include "test_terminal_progress.moc"
