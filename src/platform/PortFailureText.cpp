// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortFailureText.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PortFailureText {

namespace {

// The system's words end the first sentence; some of them bring their own full stop.
QString sentence(const QString& text)
{
    // Callers append their advice with a leading space, so "Permission denied" must become
    // "Permission denied." first.
    return text.endsWith(u'.') ? text : text + u'.';
}

} // namespace

DeviceAccess deviceAccess(const QString& path)
{
    DeviceAccess access;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // errno means something only after a failed call, hence the order of the two tests. Only
    // EACCES counts as denied: a missing node gives ENOENT and leaves the flag false.
    access.denied = ::access(name.constData(), R_OK | W_OK) != 0 && errno == EACCES;
    struct stat status = {};
    if (::stat(name.constData(), &status) == 0) {
        // A group id without an entry gives null, and the name stays empty. The entry lies in
        // storage the C library reuses, so the name is copied at once.
        if (const group* owner = ::getgrgid(status.st_gid))
            access.group = QString::fromLocal8Bit(owner->gr_name);
    }
#else
    Q_UNUSED(path);
#endif
    return access;
}

QString openFailed(const QString& port, QSerialPort::SerialPortError error, const QString& reason,
                   const DeviceAccess& access)
{
    // Both values go in with one arg call, so a "%2" inside the port's name is not taken for a
    // placeholder.
    const QString failure =
        QStringLiteral("The port %1 could not be opened: %2").arg(port, sentence(reason));
    // The error alone does not tell missing rights from a port in use; the node's own access
    // decides which advice fits.
    if (error == QSerialPort::PermissionError && access.denied) {
        // An unknown group cannot be named and joining root is no fitting advice, so both cases
        // send the user to the administrator.
        if (access.group.isEmpty() || access.group == u"root") {
            return failure + QStringLiteral(" Only the administrator may use it; ask for your "
                                            "user to be given read and write access to it.");
        }
        // One arg call fills every %1, so "dialout" appears both in the sentence and in the
        // command.
        return failure + QStringLiteral(" It may be used by the members of the group \"%1\". "
                                        "Add yourself to that group with \"sudo usermod -aG %1 "
                                        "$USER\", then log out and in again.")
                             .arg(access.group);
    }
    if (error == QSerialPort::PermissionError) {
        // Allowed, yet refused: another program holds the port's lock or the port itself.
        return failure + QStringLiteral(" Another program is using it; close that program, "
                                        "then start again.");
    }
    if (error == QSerialPort::DeviceNotFoundError) {
        return failure + QStringLiteral(" Check that the cable is plugged in and that the right "
                                        "port is chosen.");
    }
    return failure;
}

// The empty DeviceAccess has denied false, which leads openFailed past the group advice to the
// text about another program.
QString inUse(const QString& port)
{
    // What Qt says when its own lock on the name is held, so both refusals read alike.
    return openFailed(port, QSerialPort::PermissionError,
                      QStringLiteral("Permission error while locking the device"), {});
}

QString hungUp(const QString& port, const QString& detail)
{
    const QString text = QStringLiteral("The device on %1 hung up or was unplugged.").arg(port);
    return detail.isEmpty() ? text : text + QStringLiteral(" (%1)").arg(detail);
}

QString failed(const QString& port, const QString& reason)
{
    return QStringLiteral("The port %1 failed: %2").arg(port, sentence(reason));
}

} // namespace PortFailureText
