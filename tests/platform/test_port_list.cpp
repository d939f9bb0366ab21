// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortList.h"
#include "platform/SerialControl.h"
#include "support/PortFixtures.h"

#include <QTest>

namespace {

// Checks how serial ports are labelled, ordered, numbered and found by serial number, with
// PortFacts made in the tests instead of ports asked from the system. Results that hold ports are
// reduced to their device paths here, so one comparison covers both which ports came back and in
// what order. The label and serial number tests are tables: Qt calls the _data slot first, then
// the slot of the same name once per row. The slots share no state.
QStringList locations(const QList<PortFacts>& ports)
{
    QStringList paths;
    for (const PortFacts& port : ports)
        paths.append(port.systemLocation);
    return paths;
}

} // namespace

class TestPortList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<PortFacts>("port");
        QTest::addColumn<QString>("label");
        const QString usb = QStringLiteral("/dev/ttyUSB0");
        QTest::newRow("everything known")
            << ftdiAdapter(usb)
            << QStringLiteral(
                   "/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI (0403:6001), serial A50285BI");
        // The dash belongs to the details, so a port without them is labelled with its bare path.
        QTest::newRow("nothing known") << PortFacts{usb} << usb;
        // The maker differs from the start of the description only in case and is left out of the
        // label, so the search for a repeated name must ignore case. The ids keep their leading
        // zero: 0x067b becomes 067b.
        QTest::newRow("maker named in the description")
            << PortFacts{usb,
                         QStringLiteral("Prolific PL2303"),
                         QStringLiteral("prolific"),
                         {},
                         0x067b,
                         0x2303}
            << QStringLiteral("/dev/ttyUSB0 \u2014 Prolific PL2303 (067b:2303)");
        QTest::newRow("only the ids") << PortFacts{usb, {}, {}, {}, 0x1a86, 0x7523}
                                      << QStringLiteral("/dev/ttyUSB0 \u2014 1a86:7523");
        // The ids are shown as a pair or not at all.
        QTest::newRow("vendor without product")
            << PortFacts{usb, QStringLiteral("USB Serial"), {}, {}, 0x1a86, std::nullopt}
            << QStringLiteral("/dev/ttyUSB0 \u2014 USB Serial");
        QTest::newRow("only the serial number") << PortFacts{usb, {}, {}, QStringLiteral("XYZ")}
                                                << QStringLiteral("/dev/ttyUSB0 \u2014 serial XYZ");
    }

    void labels()
    {
        QFETCH(PortFacts, port);
        QFETCH(QString, label);
        QCOMPARE(portLabel(port), label);
    }

    void comDevicesFirstThenTheOthersByNumber()
    {
        // Eight entries go in and six come out: the second ttyUSB2 and the port with a null
        // location are dropped. ttyS12 has the form of a COM device but lies past the last COM
        // number, so it belongs to the others.
        const QList<PortFacts> system = {
            {QStringLiteral("/dev/ttyUSB10")}, {SerialControl::portNameFor(3)},
            {QStringLiteral("/dev/ttyUSB2")},  {QStringLiteral("/dev/ttyACM0")},
            {SerialControl::portNameFor(1)},   {QStringLiteral("/dev/ttyUSB2")},
            {QStringLiteral("/dev/ttyS12")},   {QString()}};
        const OrderedPorts ordered = orderPorts(system);
        QCOMPARE(locations(ordered.com),
                 QStringList({SerialControl::portNameFor(1), SerialControl::portNameFor(3)}));
        // Numbers compare by value: as plain text ttyUSB10 would come before ttyUSB2.
        QCOMPARE(locations(ordered.others),
                 QStringList({"/dev/ttyACM0", "/dev/ttyS12", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    }

    void comNumbers()
    {
        for (int port = 1; port <= kComPorts; ++port)
            QCOMPARE(comNumberOf(SerialControl::portNameFor(port)), port);
        // ttyS4 would be COM number 5, one past the last, and 0 stands for "not a COM port".
        QCOMPARE(comNumberOf(QStringLiteral("/dev/ttyS4")), 0);
        QCOMPARE(comNumberOf(QStringLiteral("/dev/ttyUSB0")), 0);
    }

    void serialNumbers_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("one adapter") << "A1" << QStringList{"/dev/ttyUSB1"};
        QTest::newRow("shared by two") << "SAME" << QStringList{"/dev/ttyUSB2", "/dev/ttyUSB3"};
        QTest::newRow("unknown") << "B9" << QStringList();
        QTest::newRow("case matters") << "a1" << QStringList();
        QTest::newRow("empty never matches ports without one") << "" << QStringList();
    }

    void serialNumbers()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, found);
        // ttyUSB3 stands before ttyUSB2 here, while the row "shared by two" expects them the other
        // way round, so the matches must be sorted and not just filtered.
        const QList<PortFacts> system = {
            ftdiAdapter(QStringLiteral("/dev/ttyUSB3"), QStringLiteral("SAME")),
            ftdiAdapter(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("A1")),
            ftdiAdapter(QStringLiteral("/dev/ttyUSB2"), QStringLiteral("SAME")),
            {QStringLiteral("/dev/ttyACM0")}};
        QCOMPARE(locations(portsWithSerialNumber(system, serial)), found);
    }
};

QTEST_GUILESS_MAIN(TestPortList)
#include "test_port_list.moc"
