#include "CalculatorSimulator.h"

#include "PtyLine.h"

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

using namespace std::chrono_literals;
using brevin::sim::PtyLine;

namespace {

constexpr char Header[] = {'B', 'e', 'g', 'T'};
constexpr char Accept = 'O';
constexpr char Reject = 'N';
constexpr char WrongAccept = 'o';
constexpr qint64 LineBytesPerSecond = 960;
// QSerialPort sets up termios right after open(); the first byte waits for that.
constexpr auto ReceiverSettleTime = 100ms;

} // namespace

struct CalculatorSimulator::State
{
    explicit State(SimulatorOptions o)
        : options(std::move(o)), payloads(packImage(options.image)),
          blocks(blockCount(options.image.size())), random(options.seed)
    {
    }

    void run();
    void serve();
    void finish();
    void appendJunk();
    bool send(const char* data, std::size_t size);
    bool pacedSend(const char* data, std::size_t size);
    void markLineBusy();

    const SimulatorOptions options;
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
    std::string frame;
    PtyLine::Clock::time_point paceBase{};
    qint64 pacedBytes = 0;
    PtyLine::Clock::duration gapSum{};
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
    std::lock_guard lock(mutex);
    if (vanishRequested)
        line.close();
    finished = true;
    serving = false;
    changed.notify_all();
}

void CalculatorSimulator::State::serve()
{
    std::set<int> corruptPending = options.corruptInTransit;
    std::set<int> rejectPending = options.rejectAnyway;
    std::uniform_int_distribution<int> payloadIndex(0, 7);
    std::uniform_int_distribution<int> payloadBit(0, 6);
    int block = 1;
    while (block <= blocks) {
        const int done = accepted;
        if (options.silenceAfter > 0 && done >= options.silenceAfter)
            break;

        // frame starts with the previous reply: one write, one wake-up of the receiver.
        appendJunk();
        frame.append(Header, sizeof Header);
        const char* payload = payloads.constData() + qsizetype(block - 1) * 8;
        frame.append(payload, 8);
        if (corruptPending.erase(block) > 0)
            frame[frame.size() - 8 + payloadIndex(random)] ^= char(1 << payloadBit(random));
        // Counters move before the bytes do, so a receiver never sees them lag behind.
        ++sent;
        if (!send(frame.data(), frame.size()))
            return;
        frame.clear();

        unsigned char checksum = 0;
        if (!line.readByte(checksum))
            return;
        markLineBusy();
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
        if (block == options.silentAt)
            return;
        if (reply == Accept && block == options.wrongReplyAt)
            reply = WrongAccept;
        if (reply == Accept)
            ++accepted;
        frame += reply;
        // After the garbled 'o' the calculator believes the block accepted and moves on.
        if (reply != Reject)
            ++block;
    }
    send(frame.data(), frame.size());
}

void CalculatorSimulator::State::appendJunk()
{
    // Only deliberate strays "B" and "Be" start a header, and the byte after them never
    // continues it, so junk cannot form "BegT" by itself or with the header behind it.
    char forbidden = 'B';
    for (int left = options.junkBeforeHeaders; left > 0;) {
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

bool CalculatorSimulator::State::send(const char* data, std::size_t size)
{
    if (!options.paced && options.byteGapMax <= 0ms)
        return line.write(data, size);
    return pacedSend(data, size);
}

bool CalculatorSimulator::State::pacedSend(const char* data, std::size_t size)
{
    const auto gapMin = std::chrono::duration_cast<std::chrono::microseconds>(options.byteGapMin);
    const auto gapMax = std::max(gapMin, std::chrono::microseconds(options.byteGapMax));
    std::uniform_int_distribution<qint64> gap(gapMin.count(), gapMax.count());
    for (std::size_t i = 0; i < size; ++i) {
        // Due times count from a base clock, so sleeping late does not add up to drift.
        auto due = paceBase +
                   std::chrono::nanoseconds(pacedBytes * 1'000'000'000 / LineBytesPerSecond) +
                   gapSum;
        const auto now = PtyLine::Clock::now();
        // Far behind means the line was idle (waiting for the PC): no catching up in bursts.
        if (now - due > 2 * 1'000'000'000ns / LineBytesPerSecond) {
            paceBase = due = now;
            pacedBytes = 0;
            gapSum = {};
        }
        if (!line.sleepUntil(due) || !line.write(data + i, 1))
            return false;
        if (options.paced)
            ++pacedBytes;
        gapSum += std::chrono::microseconds(gap(random));
    }
    return true;
}

void CalculatorSimulator::State::markLineBusy()
{
    // The checksum byte took a byte time on the real line before it was complete.
    if (!options.paced)
        return;
    paceBase = PtyLine::Clock::now();
    pacedBytes = 1;
    gapSum = {};
}

CalculatorSimulator::CalculatorSimulator(SimulatorOptions options)
    : m_state(std::make_unique<State>(std::move(options)))
{
}

CalculatorSimulator::~CalculatorSimulator()
{
    if (m_state->thread.joinable()) {
        m_state->line.interrupt();
        m_state->thread.join();
    }
}

bool CalculatorSimulator::start()
{
    State& s = *m_state;
    if (s.line.isOpen() || s.thread.joinable()) {
        s.error = QStringLiteral("the simulator is already started");
        return false;
    }
    if (!s.line.open(&s.error))
        return false;
    try {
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

int CalculatorSimulator::sentBlocks() const
{
    return m_state->sent;
}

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
    m_state->vanishRequested = true;
    m_state->line.interrupt();
    m_state->changed.wait(lock, [this] { return !m_state->serving; });
}
