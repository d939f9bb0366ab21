// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialControl.h"

#include "platform/PlatformFailure.h"
#include "platform/PortFailureText.h"

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

SerialControl::SerialControl(QObject* parent) : QObject(parent)
{
    connect(&m_port, &QIODevice::readyRead, this, [this] { m_queued = true; });
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A timeout only means a wait ended empty; anything else is a real failure and
        // the first one is what the user should read.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError ||
            !m_failure.isEmpty())
            return;
        if (error == QSerialPort::ReadError) {
            // Qt reports a read that hit the end (a hang-up) with whatever errno an
            // earlier call left behind, such as "Inappropriate ioctl for device".
            m_failure = PortFailureText::hungUp(portName());
        } else if (error == QSerialPort::ResourceError) {
            m_failure = PortFailureText::hungUp(portName(), m_port.errorString());
        } else {
            m_failure = PortFailureText::failed(portName(), m_port.errorString());
        }
    });
}

SerialControl::~SerialControl()
{
    release();
}

QString SerialControl::portNameFor(int commPort)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(commPort);
#else
    return QStringLiteral("/dev/ttyS%1").arg(commPort - 1);
#endif
}

void SerialControl::setCommPort(int commPort)
{
    if (commPort < 1)
        throw PlatformFailure(QStringLiteral("Invalid port number"));
    m_commPort = commPort;
    m_device.clear();
}

void SerialControl::setDevice(const QString& path)
{
    m_device = path;
}

QString SerialControl::portName() const
{
    return m_device.isEmpty() ? portNameFor(m_commPort) : m_device;
}

void SerialControl::setLineSettings(const LineSettings& line)
{
    if (!m_port.setBaudRate(line.baudRate) || !m_port.setParity(line.parity) ||
        !m_port.setDataBits(line.dataBits) || !m_port.setStopBits(line.stopBits))
        throw PlatformFailure(PortFailureText::failed(portName(), m_port.errorString()));
}

void SerialControl::setPortOpen(bool open)
{
    if (!open) {
        release();
        return;
    }
    if (m_port.isOpen())
        throw PlatformFailure(QStringLiteral("Port already open"));
    m_failure.clear();
    m_port.setPortName(portName());
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString text =
            PortFailureText::openFailed(portName(), m_port.error(), m_port.errorString(),
                                        PortFailureText::deviceAccess(portName()));
        m_failure.clear();
        throw PlatformFailure(text);
    }
    lockDevice();
    // The cable draws its power from the modem lines; a device without them (a
    // pseudo-terminal) simply has none to raise, which is no failure.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    requestLowLatency();
    m_port.clearError();
    m_failure.clear();
    Q_EMIT portOpened();
}

void SerialControl::lockDevice()
{
#ifdef Q_OS_UNIX
    // Qt's lock file goes by the name, and the kernel's exclusive mode does not stop
    // root: a lock on the device itself holds under every name (a by-id link) and for
    // every user. It goes with the descriptor when the port closes.
    if (::flock(m_port.handle(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return;
    m_port.close();
    m_port.clearError();
    throw PlatformFailure(PortFailureText::inUse(portName()));
#endif
}

void SerialControl::requestLowLatency()
{
#ifdef Q_OS_UNIX
    if (m_lowLatency) // left from a port that closed on its own: its descriptor is gone
        m_lowLatency->forget();
    m_lowLatency.emplace(m_port.handle(), m_lowLatencySwitch);
#endif
}

bool SerialControl::portOpen() const
{
    return m_port.isOpen();
}

QByteArray SerialControl::read(qsizetype atMost)
{
    throwIfFailed();
    collectQueued();
    const qsizetype count = std::clamp<qsizetype>(atMost, 0, m_received.size());
    QByteArray bytes = m_received.first(count);
    m_received.remove(0, count);
    return bytes;
}

QByteArray SerialControl::readAll()
{
    throwIfFailed();
    collectQueued();
    return std::exchange(m_received, {});
}

void SerialControl::output(const QByteArray& bytes)
{
    throwIfFailed();
    const qsizetype sent = writeDirectly(bytes);
    if (sent < bytes.size()) {
        // Hand the rest to the device now rather than at the next pass of the event loop.
        const QByteArray rest = bytes.sliced(sent);
        if (m_port.write(rest) != rest.size())
            throw PlatformFailure(PortFailureText::failed(portName(), m_port.errorString()));
        m_port.flush();
    }
    throwIfFailed();
}

qsizetype SerialControl::writeDirectly(const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    // With nothing queued in the port's own buffer the bytes can go straight to the
    // device: one system call per checksum instead of a round through the event
    // loop's notifiers, which at line rate is a good part of a block's CPU time.
    if (m_port.bytesToWrite() > 0)
        return 0;
    const ssize_t done = ::write(m_port.handle(), bytes.constData(), bytes.size());
    if (done >= 0)
        return done;
    const int error = errno;
    if (error == EAGAIN || error == EINTR)
        return 0;
    throw PlatformFailure(PortFailureText::hungUp(portName(), qt_error_string(error)));
#else
    Q_UNUSED(bytes);
    return 0;
#endif
}

int SerialControl::inBufferCount()
{
    throwIfFailed();
    collectQueued();
    return static_cast<int>(m_received.size());
}

bool SerialControl::waitForInput(std::chrono::milliseconds timeout)
{
    throwIfFailed();
    collectQueued();
    if (!m_received.isEmpty())
        return true;
#ifdef Q_OS_UNIX
    receiveDirectly(timeout);
#else
    m_port.waitForReadyRead(static_cast<int>(timeout.count()));
    if (m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError();
    collectQueued();
#endif
    throwIfFailed();
    return !m_received.isEmpty();
}

void SerialControl::collectQueued()
{
    // The event loop's notifier reads into the port's own buffer and says so; those
    // bytes came before any read here after them. Only then is the port asked: that
    // costs a line-rate dump calls into the toolkit on a cold cache at every look.
    if (!m_queued)
        return;
    m_queued = false;
    if (m_port.bytesAvailable() > 0)
        m_received += m_port.readAll();
}

#ifdef Q_OS_UNIX
void SerialControl::receiveDirectly(std::chrono::milliseconds timeout)
{
    // Straight from the device, like the checksum's write: Qt's way round its buffer,
    // notifier and signals costs a line-rate dump more than the rest of a block. After
    // a sleep the bytes are usually there and one read finds them; a longer wait asks
    // poll() first.
    const int device = m_port.handle();
    if (timeout.count() > 0) {
        pollfd watch{device, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(timeout.count()));
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return;
        if (ready < 0)
            failWith(PortFailureText::failed(portName(), qt_error_string(errno)));
    }
    std::array<char, 256> bytes{};
    const ssize_t got = ::read(device, bytes.data(), bytes.size());
    if (got > 0) {
        m_received.append(bytes.data(), got);
        return;
    }
    const int error = errno;
    if (got < 0 && (error == EAGAIN || error == EINTR))
        return;
    if (got < 0 && error != EIO)
        failWith(PortFailureText::hungUp(portName(), qt_error_string(error)));
    // A line with nothing waiting reads nothing, and so does a device that went away;
    // poll() tells them apart.
    pollfd watch{device, POLLIN, 0};
    if (got < 0 || (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))))
        failWith(PortFailureText::hungUp(portName()));
}
#endif

void SerialControl::failWith(const QString& text)
{
    if (m_failure.isEmpty())
        m_failure = text;
    throw PlatformFailure(m_failure);
}

void SerialControl::release()
{
    // The driver's setting goes back while the descriptor is still this port's.
    if (m_lowLatency && !m_port.isOpen())
        m_lowLatency->forget();
    m_lowLatency.reset();
    m_received.clear();
    m_queued = false;
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

void SerialControl::throwIfFailed()
{
    if (!m_port.isOpen())
        throw PlatformFailure(QStringLiteral("Operation valid only when the port is open"));
    if (!m_failure.isEmpty())
        throw PlatformFailure(m_failure);
}
