// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

// Tests the simulator's packing, delivery cuts and option parsing directly, and its exchange by
// playing the receiver on the device it offers. A Receiver opens ptyPath() after start(), reads up
// to "BegT", takes eight payload bytes, sends back their sum and reads one reply. After 'N' the
// same block is expected again, after another reply the next one. Faults are switched on through
// SimulatorOptions, and the simulator's counters are compared with what the receiver saw. The
// types declared here can then travel through the columns of the test tables.
Q_DECLARE_METATYPE(SimulatorOptions)
Q_DECLARE_METATYPE(Delivery)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

constexpr int Silence = 750; // ms without a byte that count as "nothing comes"

// The receiving end with plain POSIX calls; every wait is bounded.
class Receiver final
{
public:
    // Gone means end of file or a read error, as after a hang-up. It is kept apart from Timeout
    // because a silent simulator and a vanished device are different outcomes in the transcript.
    enum class Result { Ok, Timeout, Gone };

    // A failed opening is not reported here; isOpen() tells.
    explicit Receiver(const QString& path) : m_path(path.toLocal8Bit()) { reopen(); }
    ~Receiver() { close(); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The old descriptor is closed first, so none leaks. The clock and the recorded arrivals carry
    // on across a reopening.
    void reopen()
    {
        close();
        // With O_NONBLOCK a read that finds nothing returns EAGAIN, so the waiting is left to poll
        // and its time limit.
        m_fd = ::open(m_path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The limit covers the whole call: after EAGAIN or EINTR the loop waits only for the time that
    // is left. The byte is valid only with Ok.
    Result readByte(unsigned char& byte, int timeoutMs = Silence)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int left = timeoutMs - int(clock.elapsed());
            pollfd p{m_fd, POLLIN, 0};
            // A failed poll returns -1 and goes on to the read, whose own result decides between
            // another round and Gone.
            if (left <= 0 || poll(&p, 1, left) == 0)
                return Result::Timeout;
            const ssize_t got = ::read(m_fd, &byte, 1);
            if (got == 1) {
                m_arrivals.push_back(m_clock.nsecsElapsed());
                return Result::Ok;
            }
            // A hung-up terminal may give end of file or an error, and both count as gone.
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                return Result::Gone;
        }
    }

    // Skips to the next "BegT"; junk gets what came before it.
    Result readBlock(QByteArray& payload, QByteArray& junk)
    {
        // The time limit starts anew with each byte, so a slow block is no timeout as long as no
        // single pause reaches it. When this returns early, junk may be stale and payload
        // incomplete, so callers check the result first.
        QByteArray seen;
        unsigned char byte = 0;
        while (!seen.endsWith("BegT")) {
            if (const Result r = readByte(byte); r != Result::Ok)
                return r;
            seen += char(byte);
        }
        // The last four bytes seen are the header itself.
        junk = seen.chopped(4);
        payload.clear();
        // The payload is taken by count, so a full block is 4 + 8 = 12 bytes after its junk.
        while (payload.size() < 8) {
            if (const Result r = readByte(byte); r != Result::Ok)
                return r;
            payload += char(byte);
        }
        return Result::Ok;
    }

    // Tries once; a write that would block also counts as a failure.
    bool send(unsigned char byte) { return ::write(m_fd, &byte, 1) == 1; }
    // When each byte was read, in nanoseconds since the receiver was made.
    const std::vector<qint64>& arrivals() const { return m_arrivals; }

private:
    QByteArray m_path;
    int m_fd = -1;
    // A QElapsedTimer is invalid until started, so it is started while the member is initialized,
    // before the constructor body opens the device.
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    std::vector<qint64> m_arrivals;
};

// The sum wraps at 256: eight bytes of 0xff make 2040, which is 0x7f8, so 0xf8 remains.
unsigned char checksumOf(const QByteArray& payload)
{
    unsigned char sum = 0;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    return sum;
}

// Counts processor time of the whole process, not of the calling thread, so work done by the
// simulator in the background is included. Time spent asleep adds nothing.
double cpuMilliseconds()
{
    return std::clock() * 1000.0 / CLOCKS_PER_SEC;
}

SimulatorOptions smallImage()
{
    SimulatorOptions options;
    // Seven image bytes fill one block, so 50 bytes need seven full blocks and an eighth that
    // carries a single byte.
    options.image = makeTestImage(50); // 8 blocks, the last one padded
    return options;
}

} // namespace

class TestSimulator final : public QObject
{
    Q_OBJECT

private slots:
    void packsTheExample();
    void packRoundTrip_data();
    void packRoundTrip();
    void testImageHoldsEveryByteValue();
    void deliveryCuts_data();
    void deliveryCuts();
    void splitCutsTheBlockTwoToFourTimes();
    void parsesDelivery_data();
    void parsesDelivery();
    void exchange_data();
    void exchange();
    void waitsForTheReceiverWithoutCpu();
    void vanishHangsUpTheDevice();
    void pacing_data();
    void pacing();
};

void TestSimulator::packsTheExample()
{
    // Each output byte is 0x80 plus the next seven bits of the image, highest first. 01 23 begins
    // 0000000 1001000, which gives 80 and c8.
    QCOMPARE(packImage(QByteArray::fromHex("0123456789abcd")),
             QByteArray::fromHex("80c8e8d6bca6d7cd"));
    QCOMPARE(int(checksumOf(QByteArray(8, char(0xff)))), 0xf8);
}

void TestSimulator::packRoundTrip_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("blocks");
    // The count is the size divided by 7, rounded up: 7 bytes fit one block, 8 need two, and 1000
    // / 7 = 142.9 gives 143.
    for (const auto& [size, blocks] : {std::pair<qint64, int>{1, 1},
                                       {7, 1},
                                       {8, 2},
                                       {50, 8},
                                       {1000, 143},
                                       {1048576, 149797},
                                       {2097152, 299594}})
        QTest::addRow("%lld bytes", size) << size << blocks;
}

void TestSimulator::packRoundTrip()
{
    QFETCH(qint64, size);
    QFETCH(int, blocks);
    const QByteArray image = makeTestImage(size);
    QCOMPARE(blockCount(size), blocks);
    const QByteArray packed = packImage(image);
    QCOMPARE(packed.size(), qsizetype(blocks) * 8);

    // Reading the 7-bit values back as one bit stream gives the image, then zero bits.
    QByteArray unpacked;
    // The lowest count bits of this are still waiting for a full byte; there are never more than
    // 14. For 80 c8 the second step has 14 bits with the value 0x48: the top eight give 0x01, and
    // the six left over hold 8.
    unsigned bits = 0;
    int count = 0;
    for (const char c : packed) {
        // A set top bit also keeps payload bytes apart from the ASCII letters of the header.
        QVERIFY(c & 0x80);
        bits = (bits << 7) | (c & 0x7f);
        count += 7;
        if (count >= 8) {
            count -= 8;
            unpacked += char(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    QCOMPARE(unpacked.left(size), image);
    // A block unpacks to exactly 7 bytes, so no bits are left over. For 50 bytes the 8 blocks give
    // 56, and the last 6 must be zero.
    QCOMPARE(unpacked.mid(size), QByteArray(unpacked.size() - size, '\0'));
}

void TestSimulator::testImageHoldsEveryByteValue()
{
    const QByteArray image = makeTestImage(256);
    // The image must be repeatable, as other tests build it twice and compare the results. The
    // second argument changes the content.
    QCOMPARE(makeTestImage(256), image);
    QVERIFY(makeTestImage(256, 7) != image);
    // With 256 bytes and 256 values, each value occurs exactly once.
    for (int value = 0; value < 256; ++value)
        QVERIFY2(image.contains(char(value)), qPrintable(QString::number(value)));
}

void TestSimulator::deliveryCuts_data()
{
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("junk");
    QTest::addColumn<int>("frame");
    QTest::addColumn<std::vector<std::size_t>>("cuts");
    using Cuts = std::vector<std::size_t>;
    // A cut is the offset where a write ends, counted from the start of the frame, and frame is
    // the whole length: 1 reply + 2 junk + 12 block bytes = 15.
    QTest::newRow("joined") << Delivery::Joined << 1 << 2 << 15 << Cuts{15};
    QTest::newRow("apart") << Delivery::Apart << 1 << 0 << 13 << Cuts{1, 13};
    // Three writes of 1, 2 and 12 bytes.
    QTest::newRow("apart, junk") << Delivery::Apart << 1 << 2 << 15 << Cuts{1, 3, 15};
    // A part of length 0 gets no cut, as it would mean an empty write.
    QTest::newRow("apart, first block") << Delivery::Apart << 0 << 0 << 12 << Cuts{12};
    QTest::newRow("apart, first block after junk")
        << Delivery::Apart << 0 << 3 << 15 << Cuts{3, 15};
    QTest::newRow("apart, last reply") << Delivery::Apart << 1 << 0 << 1 << Cuts{1};
    QTest::newRow("bytes") << Delivery::Bytewise << 1 << 0 << 4 << Cuts{1, 2, 3, 4};
    // After the last reply no block follows, so there is nothing to split.
    QTest::newRow("split, last reply") << Delivery::Split << 1 << 0 << 1 << Cuts{1};
}

void TestSimulator::deliveryCuts()
{
    QFETCH(Delivery, delivery);
    QFETCH(int, reply);
    QFETCH(int, junk);
    QFETCH(int, frame);
    QFETCH(std::vector<std::size_t>, cuts);
    std::mt19937 random(1);
    // The leading colons are needed: inside the class the plain name means this test slot.
    QCOMPARE(::deliveryCuts(delivery, reply, junk, frame, random), cuts);
}

void TestSimulator::splitCutsTheBlockTwoToFourTimes()
{
    // A fixed seed makes the run repeatable, and the 200 frames must be enough for each number of
    // pieces to turn up.
    std::mt19937 random(5);
    std::set<std::size_t> pieceCounts;
    for (int frame = 0; frame < 200; ++frame) {
        const auto cuts = ::deliveryCuts(Delivery::Split, 1, 2, 15, random);
        QVERIFY(std::is_sorted(cuts.begin(), cuts.end()));
        // Sorted and without equal neighbours means strictly rising, so no write is empty.
        QVERIFY(std::adjacent_find(cuts.begin(), cuts.end()) == cuts.end());
        QCOMPARE(cuts[0], std::size_t(1)); // the reply alone
        QCOMPARE(cuts[1], std::size_t(3)); // then the junk
        QCOMPARE(cuts.back(), std::size_t(15));
        // The cuts after the reply and after the junk are not part of the block: {1, 3, 7, 15}
        // would be 4 - 2 = 2 writes.
        pieceCounts.insert(cuts.size() - 2); // writes of the block itself
    }
    QCOMPARE(pieceCounts, (std::set<std::size_t>{2, 3, 4}));
}

void TestSimulator::parsesDelivery_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<int>("latency");
    QTest::newRow("joined") << "joined" << true << Delivery::Joined << 0;
    QTest::newRow("apart") << "apart" << true << Delivery::Apart << 0;
    QTest::newRow("split") << "split" << true << Delivery::Split << 0;
    QTest::newRow("bytes") << "bytes" << true << Delivery::Bytewise << 0;
    // The adapter form sets a latency and leaves the delivery at Joined.
    QTest::newRow("adapter") << "adapter:16" << true << Delivery::Joined << 16;
    // In the refused rows Joined and 0 are what fresh options hold: a bad text must leave both
    // untouched.
    QTest::newRow("adapter without latency") << "adapter:" << false << Delivery::Joined << 0;
    QTest::newRow("adapter at 0 ms") << "adapter:0" << false << Delivery::Joined << 0;
    QTest::newRow("adapter too slow") << "adapter:1001" << false << Delivery::Joined << 0;
    QTest::newRow("upper case") << "Split" << false << Delivery::Joined << 0;
    QTest::newRow("empty") << "" << false << Delivery::Joined << 0;
}

void TestSimulator::parsesDelivery()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(Delivery, delivery);
    QFETCH(int, latency);
    SimulatorOptions options;
    QCOMPARE(parseDelivery(text, options), valid);
    QCOMPARE(options.delivery, delivery);
    QCOMPARE(options.adapterLatency, std::chrono::milliseconds(latency));
}

void TestSimulator::exchange_data()
{
    // Transcript, one entry per block received: the reply, '*' first when the payload
    // differed from the image, '.' no reply, '-' no block, 'X' the device went away.
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<int>("badChecksumAt"); // exchange where the receiver adds 1 to its sum
    QTest::addColumn<int>("maxExchanges");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("mismatches");

    const SimulatorOptions base = smallImage();
    // Each variant starts from its own copy of base, so one row's fault cannot leak into another.
    const auto with = [&base](auto change) {
        SimulatorOptions options = base;
        change(options);
        return options;
    };
    const auto junk = with([](auto& o) { o.junkBeforeHeaders = 9; });
    // The numbers mean blocks, not exchanges, and only the first sending is damaged: block 8 is
    // the ninth exchange in its row, and both blocks are accepted when sent again.
    const auto corrupt = with([](auto& o) { o.corruptInTransit = {2, 8}; });
    const auto reject = with([](auto& o) { o.rejectAnyway = {3}; });
    const auto endless = with([](auto& o) { o.endlessRejectsOf = 2; });
    const auto wrongReply = with([](auto& o) { o.wrongReplyAt = 2; });
    const auto silentAt = with([](auto& o) { o.silentAt = 3; });
    const auto silenceAfter = with([](auto& o) { o.silenceAfter = 3; });
    const auto vanishAfter = with([](auto& o) { o.vanishAfter = 3; });
    const auto delivered = [&with](const char* delivery) {
        return with([delivery](auto& o) {
            // Going through the parser lets "adapter:16" set the latency just as the other names
            // set the cuts.
            QVERIFY(parseDelivery(QLatin1String(delivery), o));
            o.junkBeforeHeaders = 3;
            o.corruptInTransit = {4};
        });
    };
    QTest::newRow("clean") << base << 0 << 20 << "OOOOOOOO" << 8 << 8 << 0;
    QTest::newRow("junk") << junk << 0 << 20 << "OOOOOOOO" << 8 << 8 << 0;
    // How the bytes are cut into writes must not change what arrives, so these rows share one
    // result: block 4 is damaged once, which makes 9 sendings for 8 blocks.
    for (const char* delivery : {"apart", "split", "bytes", "adapter:16"})
        QTest::addRow("junk and a corrupted block, %s", delivery)
            << delivered(delivery) << 0 << 20 << "OOO*NOOOOO" << 8 << 9 << 1;
    // The block arrives intact, so there is no '*', but the wrong sum is counted as a mismatch and
    // brings the block again.
    QTest::newRow("wrong checksum") << base << 2 << 20 << "ONOOOOOOO" << 8 << 9 << 1;
    QTest::newRow("corrupt in transit") << corrupt << 0 << 20 << "O*NOOOOOO*NO" << 8 << 10 << 2;
    // The sum is right here, so the rejection adds a sending but no mismatch.
    QTest::newRow("reject anyway") << reject << 0 << 20 << "OONOOOOOO" << 8 << 9 << 0;
    // Only the limit of 6 exchanges ends this row. The last 'N' brings one more sending, which the
    // receiver no longer reads, hence 7.
    QTest::newRow("endless rejects") << endless << 0 << 6 << "ONNNNN" << 1 << 7 << 0;
    // The receiver moves on after the 'o', but the simulator does not count that block as
    // accepted: 7 of 8.
    QTest::newRow("wrong reply") << wrongReply << 0 << 20 << "OoOOOOOO" << 7 << 8 << 0;
    // Block 3 is sent but never answered, so 3 are sent and 2 accepted. In the next row three are
    // accepted and no fourth block comes.
    QTest::newRow("silent at") << silentAt << 0 << 20 << "OO." << 2 << 3 << 0;
    QTest::newRow("silence after") << silenceAfter << 0 << 20 << "OOO-" << 3 << 3 << 0;
    QTest::newRow("vanish after") << vanishAfter << 0 << 20 << "OOOX" << 3 << 4 << 0;
}

void TestSimulator::exchange()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(int, badChecksumAt);
    QFETCH(int, maxExchanges);
    QFETCH(QString, transcript);
    QFETCH(int, accepted);
    QFETCH(int, sent);
    QFETCH(int, mismatches);

    const QByteArray payloads = packImage(options.image);
    const int blocks = blockCount(options.image.size());
    CalculatorSimulator simulator(options);
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    Receiver receiver(simulator.ptyPath());
    QVERIFY(receiver.isOpen());

    QString got;
    int block = 1;
    bool strayStarts = false;
    // exchange counts rounds and block the place in the image; they drift apart with each 'N'.
    for (int exchange = 1; exchange <= maxExchanges && block <= blocks; ++exchange) {
        QByteArray payload, junk;
        const Receiver::Result r = receiver.readBlock(payload, junk);
        if (r != Receiver::Result::Ok) {
            got += r == Receiver::Result::Gone ? 'X' : '-';
            break;
        }
        QCOMPARE(junk.size(), options.junkBeforeHeaders);
        // A 'B' in the junk looks like the start of a header. It must turn up at least once when
        // junk is on, or the search for the header would not be put to the test.
        strayStarts |= junk.contains('B');
        const QByteArray expected = payloads.mid((block - 1) * 8, 8);
        if (payload != expected) {
            got += '*';
            int differing = 0;
            for (int i = 0; i < 8; ++i)
                differing += payload[i] != expected[i];
            // Damage is limited to one byte and keeps its top bit. A single changed byte always
            // changes the sum modulo 256, so the simulator cannot miss it.
            QCOMPARE(differing, 1);
            QVERIFY(std::all_of(payload.begin(), payload.end(), [](char c) { return c & 0x80; }));
        }
        // The sum is taken over what arrived, not over what was expected; that is how damage in
        // transit becomes a mismatch.
        QVERIFY(receiver.send(checksumOf(payload) + (exchange == badChecksumAt ? 1 : 0)));
        unsigned char reply = 0;
        const Receiver::Result replied = receiver.readByte(reply);
        if (replied != Receiver::Result::Ok) {
            got += replied == Receiver::Result::Gone ? 'X' : '.';
            break;
        }
        got += char(reply);
        // Any reply but 'N' moves on, even the wrong one.
        if (reply != 'N')
            ++block;
    }
    QCOMPARE(got, transcript);
    QCOMPARE(strayStarts, options.junkBeforeHeaders > 0);
    // Only a run with every block accepted finishes. For the others a wait of 0 ms just asks
    // whether the simulator claims to be done.
    QCOMPARE(simulator.waitUntilDone(accepted == blocks ? 5000ms : 0ms), accepted == blocks);
    QCOMPARE(simulator.acceptedBlocks(), accepted);
    // The simulator may still be sending when the loop has ended, as with endless rejects, so this
    // count is given up to 2 seconds to settle.
    QTRY_COMPARE_WITH_TIMEOUT(simulator.sentBlocks(), sent, 2000);
    QCOMPARE(simulator.checksumMismatches(), mismatches);
}

void TestSimulator::waitsForTheReceiverWithoutCpu()
{
    CalculatorSimulator simulator(smallImage());
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    const QByteArray payloads = packImage(smallImage().image);

    double cpu = cpuMilliseconds();
    QTest::qSleep(300);
    // A busy loop would use about 300 ms of processor time in this span.
    QVERIFY2(cpuMilliseconds() - cpu < 30, "busy while nobody has the device open");
    QCOMPARE(simulator.sentBlocks(), 0);

    QElapsedTimer sinceOpen;
    // Started before the device is opened, so the simulator's pause after the opening lies wholly
    // inside the measured time.
    sinceOpen.start();
    Receiver receiver(simulator.ptyPath());
    QByteArray payload, junk;
    QCOMPARE(receiver.readBlock(payload, junk), Receiver::Result::Ok);
    QVERIFY2(sinceOpen.elapsed() >= 90, "the first byte came before the port was set up");
    QCOMPARE(payload, payloads.left(8));

    // The receiver goes away while its checksum is awaited, then comes back.
    receiver.close();
    cpu = cpuMilliseconds();
    QTest::qSleep(300);
    QVERIFY2(cpuMilliseconds() - cpu < 30, "busy while the device is closed");
    receiver.reopen();
    // The checksum belongs to the block read before the device was closed. The simulator must
    // still be waiting for it and not start the exchange anew.
    QVERIFY(receiver.send(checksumOf(payload)));
    unsigned char reply = 0;
    QCOMPARE(receiver.readByte(reply, 5000), Receiver::Result::Ok);
    QCOMPARE(char(reply), 'O');
    QCOMPARE(receiver.readBlock(payload, junk), Receiver::Result::Ok);
    // The second block follows, so nothing was lost or repeated by the absence.
    QCOMPARE(payload, payloads.mid(8, 8));
}

void TestSimulator::vanishHangsUpTheDevice()
{
    CalculatorSimulator simulator(smallImage());
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    Receiver receiver(simulator.ptyPath());
    QByteArray payload, junk;
    QCOMPARE(receiver.readBlock(payload, junk), Receiver::Result::Ok);

    simulator.vanish();
    // A vanished device does not count as a finished transfer.
    QVERIFY(!simulator.waitUntilDone(0ms));
    pollfd p{receiver.fd(), POLLIN, 0};
    QCOMPARE(poll(&p, 1, 1000), 1);
    // poll reports a hang-up without being asked for it, so POLLIN alone in the request is enough.
    QVERIFY(p.revents & POLLHUP);
    unsigned char byte = 0;
    QCOMPARE(receiver.readByte(byte), Receiver::Result::Gone);
    // Cleared so that the EIO below can only come from this write.
    errno = 0;
    QVERIFY(!receiver.send(0));
    QCOMPARE(errno, EIO);
}

void TestSimulator::pacing_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("adapterMs");
    QTest::addColumn<double>("minimumMs"); // from the end of block 1 to the end of block 8

    // Each later block costs its reply, its 12 bytes and, when paced, the checksum's time.
    QTest::newRow("line rate") << true << 0 << 0 << 7 * 13 * 1000.0 / 960;
    // Seven blocks with 12 gaps of 2 ms each make 168 ms.
    QTest::newRow("byte gaps") << false << 2 << 0 << 7 * 12 * 2.0;
    QTest::newRow("USB adapter, 16 ms") << false << 0 << 16 << 7 * 13 * 1000.0 / 960;
}

void TestSimulator::pacing()
{
    QFETCH(bool, paced);
    QFETCH(int, gapMs);
    QFETCH(int, adapterMs);
    QFETCH(double, minimumMs);

    SimulatorOptions options = smallImage();
    options.paced = paced;
    // Equal limits make the gap the same each time, so the minimum can be calculated.
    options.byteGapMin = options.byteGapMax = std::chrono::milliseconds(gapMs);
    options.adapterLatency = std::chrono::milliseconds(adapterMs);
    CalculatorSimulator simulator(options);
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    Receiver receiver(simulator.ptyPath());

    QElapsedTimer clock;
    for (int block = 1; block <= 8; ++block) {
        QByteArray payload, junk;
        QCOMPARE(receiver.readBlock(payload, junk), Receiver::Result::Ok);
        // The time starts after the first block, so the pause after opening the device does not
        // count and seven blocks remain.
        if (block == 1)
            clock.start();
        QVERIFY(receiver.send(checksumOf(payload)));
        unsigned char reply = 0;
        QCOMPARE(receiver.readByte(reply), Receiver::Result::Ok);
        QCOMPARE(char(reply), 'O');
    }
    const double elapsed = clock.nsecsElapsed() / 1e6;
    // Allows 3 % below the calculated time: 94.8 ms may come out as 91.9.
    QVERIFY2(elapsed >= minimumMs * 0.97, qPrintable(QString::number(elapsed)));
    // The upper limit is wide, about 879 ms for 94.8, as a loaded machine may delay each step.
    QVERIFY2(elapsed < minimumMs * 4 + 500, qPrintable(QString::number(elapsed)));
    QVERIFY(simulator.waitUntilDone(5000ms));
    if (adapterMs > 0) {
        // Most bytes come in a burst with the one before them, where a line brings them a
        // byte time apart.
        const auto& arrivals = receiver.arrivals();
        int together = 0;
        // 300,000 ns is 0.3 ms, well under the 1.04 ms a byte takes at 960 per second, so such a
        // pair cannot have come at line rate.
        for (std::size_t i = 1; i < arrivals.size(); ++i)
            together += arrivals[i] - arrivals[i - 1] < 300'000;
        // Eight blocks of 12 bytes and eight replies are 104 arrivals, so at least 53 must follow
        // closely on the one before.
        QVERIFY2(together * 2 > int(arrivals.size()), qPrintable(QString::number(together)));
    }
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"
