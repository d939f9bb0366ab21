// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"

#include "simulator/PtyLine.h"

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

using namespace std::chrono_literals;
using brevin::sim::PtyLine;

namespace {

// Plays the sending side of a block transfer over a pseudo terminal. start() opens the line and a
// thread that waits for a receiver, then sends each block as a four-byte header and 8 payload
// bytes and reads one checksum byte back. The answer to that checksum opens the next frame, ahead
// of any junk. The options add faults, cut frames into several writes or slow the bytes down.
// Callers follow progress through atomic counters, while flags under a mutex tell waitUntilDone()
// and vanish() that the thread has ended.
constexpr char Header[] = {'B', 'e', 'g', 'T'};
constexpr char Accept = 'O';
constexpr char Reject = 'N';
constexpr char WrongAccept = 'o';
constexpr qint64 LineBytesPerSecond = 960;
// QSerialPort sets up termios right after open(); the first byte waits for that.
constexpr auto ReceiverSettleTime = 100ms;

} // namespace

// The serving thread works on this object through a reference, so it must outlive the thread; the
// simulator's destructor joins first.
struct CalculatorSimulator::State
{
    // Members are initialised in the order of their declaration, so options, declared first, is
    // filled before payloads, blocks and random read it.
    explicit State(SimulatorOptions o)
        : options(std::move(o)), payloads(packImage(options.image)),
          blocks(blockCount(options.image.size())), random(options.seed)
    {
    }

    void run();
    void serve();
    void finish();
    void appendJunk();
    bool deliver(std::size_t replyLength, std::size_t junkLength);
    bool send(const char* data, std::size_t size);
    bool pacedSend(const char* data, std::size_t size);
    bool adapterSend(const char* data, std::size_t size);
    PtyLine::Clock::time_point nextDue();
    PtyLine::Clock::time_point adapterTickAfter(PtyLine::Clock::time_point due) const;
    void markLineBusy();

    const SimulatorOptions options;
    // An adapter latency switches pacing on as well, so that nextDue() counts byte times for
    // adapterSend().
    const bool paced = options.paced || options.adapterLatency > 0ms;
    const QByteArray payloads;
    const int blocks = 0;
    PtyLine line;
    QString error;
    std::thread thread;

    std::atomic<int> accepted{0};
    std::atomic<int> sent{0};
    std::atomic<int> mismatches{0};

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;        // guarded by mutex
    bool serving = false;         // guarded by mutex
    bool vanishRequested = false; // guarded by mutex

    // Serving thread only.
    std::mt19937 random;
    // Carries the reply to one block over into the next round, where the next frame is built
    // behind it.
    std::string frame;
    PtyLine::Clock::time_point paceBase{};
    qint64 pacedBytes = 0;
    PtyLine::Clock::duration gapSum{};
    const PtyLine::Clock::time_point adapterEpoch = PtyLine::Clock::now();
};

void CalculatorSimulator::State::run()
{
    bool present = line.waitForReceiver();
    while (present) {
        if (!line.sleepUntil(PtyLine::Clock::now() + ReceiverSettleTime))
            break;
        // A receiver that only peeked (opened and closed again) is waited for anew.
        if (line.receiverPresent()) {
            serve();
            break;
        }
        present = line.waitForReceiver();
    }
    finish();
}

void CalculatorSimulator::State::finish()
{
    // The line is closed under the mutex and before the notification, so vanish() returns only
    // once it is closed.
    std::lock_guard lock(mutex);
    if (vanishRequested)
        line.close();
    finished = true;
    serving = false;
    changed.notify_all();
}

void CalculatorSimulator::State::serve()
{
    // Copies, because each listed block fails just once: erase() returns 1 on the first try and 0
    // on the repeat. A block in both sets is rejected twice, first for its checksum and then by
    // choice.
    std::set<int> corruptPending = options.corruptInTransit;
    std::set<int> rejectPending = options.rejectAnyway;
    std::uniform_int_distribution<int> payloadIndex(0, 7);
    std::uniform_int_distribution<int> payloadBit(0, 6);
    int block = 1;
    while (block <= blocks) {
        const int done = accepted;
        // Leaving the loop still sends the last reply, unlike the returns below, which drop
        // whatever is pending.
        if (options.silenceAfter > 0 && done >= options.silenceAfter)
            break;

        // frame starts with the previous reply; how it is cut into writes is the delivery's.
        const std::size_t replyLength = frame.size();
        appendJunk();
        const std::size_t junkLength = frame.size() - replyLength;
        frame.append(Header, sizeof Header);
        // Blocks count from 1, so block 2 starts at offset 8.
        const char* payload = payloads.constData() + qsizetype(block - 1) * 8;
        frame.append(payload, 8);
        // Only the copy in frame is damaged; the checksum below is taken from the intact payload.
        // One flipped bit shifts the sum by 1 to 64, so it cannot cancel out.
        if (corruptPending.erase(block) > 0)
            frame[frame.size() - 8 + payloadIndex(random)] ^= char(1 << payloadBit(random));
        // Counters move before the bytes do, so a receiver never sees them lag behind.
        ++sent;
        if (!deliver(replyLength, junkLength))
            return;
        frame.clear();

        unsigned char checksum = 0;
        if (!line.readByte(checksum))
            return;
        markLineBusy();
        // The sum wraps at 256: eight bytes of 0xFF add up to 2040, which leaves 248.
        unsigned char expected = 0;
        for (int i = 0; i < 8; ++i)
            expected += static_cast<unsigned char>(payload[i]);

        // The cable is pulled only once the receiver has read everything before it:
        // closing the master discards whatever the slave has not read yet.
        if (options.vanishAfter > 0 && done >= options.vanishAfter) {
            line.close();
            return;
        }
        char reply = Accept;
        if (checksum != expected) {
            ++mismatches;
            reply = Reject;
        } else if (block == options.endlessRejectsOf || rejectPending.erase(block) > 0) {
            reply = Reject;
        }
        // The checksum has been read, but no reply is queued, so the receiver waits for an answer
        // in vain.
        if (block == options.silentAt)
            return;
        // The garbled reply is not counted in accepted, so imageAccepted() stays false for this
        // run.
        if (reply == Accept && block == options.wrongReplyAt)
            reply = WrongAccept;
        if (reply == Accept)
            ++accepted;
        frame += reply;
        // After the garbled 'o' the calculator believes the block accepted and moves on.
        if (reply != Reject)
            ++block;
    }
    deliver(frame.size(), 0);
}

void CalculatorSimulator::State::appendJunk()
{
    // Only deliberate strays "B" and "Be" start a header, and the byte after them never
    // continues it, so junk cannot form "BegT" by itself or with the header behind it.
    char forbidden = 'B';
    for (int left = options.junkBeforeHeaders; left > 0;) {
        // One roll in eight adds "B" and one adds "Be", if two bytes are still wanted; the rest
        // add a random byte.
        const unsigned roll = random() % 8;
        if (roll == 0) {
            frame += 'B';
            forbidden = 'e';
            --left;
        } else if (roll == 1 && left >= 2) {
            frame += "Be";
            forbidden = 'g';
            left -= 2;
        } else {
            char c = 0;
            do {
                c = static_cast<char>(random() & 0xFF);
            } while (c == 'B' || c == forbidden);
            frame += c;
            forbidden = 'B';
            --left;
        }
    }
}

// The cuts are end offsets within frame: ends of 1 and 13 give a write of 1 byte and one of 12.
bool CalculatorSimulator::State::deliver(std::size_t replyLength, std::size_t junkLength)
{
    std::size_t start = 0;
    for (const std::size_t end :
         deliveryCuts(options.delivery, replyLength, junkLength, frame.size(), random)) {
        if (!send(frame.data() + start, end - start))
            return false;
        start = end;
    }
    return true;
}

// The adapter takes precedence over plain pacing. Gaps without pacing also go byte by byte, while
// with neither the whole piece is written at once.
bool CalculatorSimulator::State::send(const char* data, std::size_t size)
{
    if (options.adapterLatency > 0ms)
        return adapterSend(data, size);
    if (!paced && options.byteGapMax <= 0ms)
        return line.write(data, size);
    return pacedSend(data, size);
}

bool CalculatorSimulator::State::pacedSend(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (!line.sleepUntil(nextDue()) || !line.write(data + i, 1))
            return false;
    }
    return true;
}

bool CalculatorSimulator::State::adapterSend(const char* data, std::size_t size)
{
    // Each byte is handed over at the adapter's first tick after the line brought it;
    // the bytes of one tick go in one write.
    std::size_t start = 0;
    PtyLine::Clock::time_point tick{};
    // The loop runs one step past the end to write the last group. At a latency of 16 ms a tick
    // gathers about 15 bytes. nextDue() advances the schedule, so it is called exactly once per
    // byte.
    for (std::size_t i = 0; i <= size; ++i) {
        const PtyLine::Clock::time_point next = i < size ? adapterTickAfter(nextDue()) : tick;
        if (i > start && (i == size || next != tick)) {
            if (!line.sleepUntil(tick) || !line.write(data + start, i - start))
                return false;
            start = i;
        }
        tick = next;
    }
    return true;
}

// At 960 bytes a second, a byte with three before it is due 3.125 ms after the base, plus the gaps
// drawn so far.
PtyLine::Clock::time_point CalculatorSimulator::State::nextDue()
{
    // Due times count from a base clock, so sleeping late does not add up to drift.
    auto due = paceBase +
               std::chrono::nanoseconds(pacedBytes * 1'000'000'000 / LineBytesPerSecond) + gapSum;
    const auto now = PtyLine::Clock::now();
    // Far behind means the line was idle (waiting for the PC): no catching up in bursts.
    if (now - due > 2 * 1'000'000'000ns / LineBytesPerSecond) {
        paceBase = due = now;
        pacedBytes = 0;
        gapSum = {};
    }
    // Without pacing the count stays 0 and only the gaps spread the bytes.
    if (paced)
        ++pacedBytes;
    const auto gapMin = std::chrono::duration_cast<std::chrono::microseconds>(options.byteGapMin);
    // The distribution needs an ordered range, so a minimum above the maximum becomes a fixed gap.
    const auto gapMax = std::max(gapMin, std::chrono::microseconds(options.byteGapMax));
    // The gap is drawn after due was worked out, so it delays the next byte and not this one.
    if (gapMax > 0us)
        gapSum += std::chrono::microseconds(
            std::uniform_int_distribution<qint64>(gapMin.count(), gapMax.count())(random));
    return due;
}

PtyLine::Clock::time_point
CalculatorSimulator::State::adapterTickAfter(PtyLine::Clock::time_point due) const
{
    const auto latency =
        std::chrono::duration_cast<PtyLine::Clock::duration>(options.adapterLatency);
    // Rounds up to a whole tick: at 16 ms, a byte due 33 ms after the epoch goes out at 48 ms, and
    // one due at 32 ms stays there. The latency must be above zero, which send() checks.
    const auto ticks = (due - adapterEpoch + latency - PtyLine::Clock::duration(1)) / latency;
    return adapterEpoch + ticks * latency;
}

void CalculatorSimulator::State::markLineBusy()
{
    // The checksum byte took a byte time on the real line before it was complete.
    if (!paced)
        return;
    paceBase = PtyLine::Clock::now();
    // Counting one byte already puts the next one about 1.04 ms from now.
    pacedBytes = 1;
    gapSum = {};
}

CalculatorSimulator::CalculatorSimulator(SimulatorOptions options)
    : m_state(std::make_unique<State>(std::move(options)))
{
}

CalculatorSimulator::~CalculatorSimulator()
{
    // Destroying a joinable std::thread would end the program, so the thread is interrupted and
    // joined first.
    if (m_state->thread.joinable()) {
        m_state->line.interrupt();
        m_state->thread.join();
    }
}

bool CalculatorSimulator::start()
{
    State& s = *m_state;
    // The thread stays joinable after its work is done, so a simulator that has run cannot be
    // started again.
    if (s.line.isOpen() || s.thread.joinable()) {
        s.error = QStringLiteral("the simulator is already started");
        return false;
    }
    if (!s.line.open(&s.error))
        return false;
    try {
        // Set before the thread exists: set later, it could overwrite the false from finish() and
        // leave vanish() waiting forever.
        s.serving = true;
        s.thread = std::thread([&s] { s.run(); });
    } catch (const std::system_error& e) {
        s.serving = false;
        s.error = QString::fromLocal8Bit(e.what());
        s.line.close();
        return false;
    }
    return true;
}

QString CalculatorSimulator::ptyPath() const
{
    return m_state->line.slavePath();
}

QString CalculatorSimulator::errorString() const
{
    return m_state->error;
}

bool CalculatorSimulator::waitUntilDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, timeout, [this] { return m_state->finished; });
    // A timeout is not reported as such; the result tells only whether the blocks accepted so far
    // make up the image.
    return imageAccepted();
}

bool CalculatorSimulator::imageAccepted() const
{
    return m_state->accepted == m_state->blocks;
}

int CalculatorSimulator::acceptedBlocks() const
{
    return m_state->accepted;
}

// Counts attempts, so repeated blocks lift it above the number of blocks.
int CalculatorSimulator::sentBlocks() const
{
    return m_state->sent;
}

// Counts only checksums that differ, not the blocks rejected by choice.
int CalculatorSimulator::checksumMismatches() const
{
    return m_state->mismatches;
}

void CalculatorSimulator::vanish()
{
    std::unique_lock lock(m_state->mutex);
    if (!m_state->serving) {
        m_state->line.close();
        return;
    }
    // The flag is set under the mutex before the interrupt, so finish() sees it and closes the
    // line on the serving thread. The wait releases the mutex, which finish() needs.
    m_state->vanishRequested = true;
    m_state->line.interrupt();
    m_state->changed.wait(lock, [this] { return !m_state->serving; });
}

bool parseDelivery(const QString& text, SimulatorOptions& options)
{
    static const std::pair<const char*, Delivery> named[] = {{"joined", Delivery::Joined},
                                                             {"apart", Delivery::Apart},
                                                             {"split", Delivery::Split},
                                                             {"bytes", Delivery::Bytewise}};
    for (const auto& [name, delivery] : named) {
        if (text == QLatin1String(name)) {
            options.delivery = delivery;
            // Clears a latency left by an earlier "adapter:" choice, which would otherwise still
            // take precedence in send().
            options.adapterLatency = 0ms;
            return true;
        }
    }
    const QLatin1String adapter("adapter:");
    if (!text.startsWith(adapter))
        return false;
    bool ok = false;
    const int latency = text.sliced(adapter.size()).toInt(&ok);
    // "adapter:16" gives 16 ms, while "adapter:", "adapter:0" and "adapter:1001" are refused with
    // options left unchanged.
    if (!ok || latency < 1 || latency > 1000)
        return false;
    options.delivery = Delivery::Joined;
    options.adapterLatency = std::chrono::milliseconds(latency);
    return true;
}
