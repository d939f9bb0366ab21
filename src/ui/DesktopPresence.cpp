// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DesktopPresence.h"

#include "dump/DumpChoices.h"
#include "dump/DumpDriver.h"
#include "dump/DumpState.h"
#include "platform/DesktopNotification.h"
#include "ui/EndBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <cmath>

namespace {

QString durationText(qint64 ms)
{
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The portal's name for a window: only X11 gives one without a handshake of its own.
QString portalHandle(const QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}

QString noticeSummary(const DumpResult& result)
{
    return result.end == DumpResult::End::Succeeded ? QStringLiteral("TI-92 ROM copied")
                                                    : QStringLiteral("TI-92 ROM dump failed");
}

QString noticeBody(const DumpResult& result, const QString& image, qint64 ms)
{
    const QString time = durationText(ms);
    if (result.end == DumpResult::End::Succeeded) {
        QString body = QStringLiteral("The image is %1.\nTotal time %2, transfer and conversion.")
                           .arg(image, time);
        // The notes the end box carries, for a person away from the screen.
        for (const QString& note : endNotes(result))
            body += QLatin1Char('\n') + note;
        return body;
    }
    return QStringLiteral("%1\nThe dump ran %2; no image was written to %3.")
        .arg(result.message, time, image);
}

} // namespace

DesktopPresence::DesktopPresence(const QString& desktopId, const DumpState& dumpState,
                                 const DumpChoices& choices, Settings settings)
    : m_desktopId(desktopId), m_dumpState(dumpState), m_choices(choices), m_settings(settings)
{
    m_progressTimer.setInterval(m_settings.progressEvery);
    connect(&m_progressTimer, &QTimer::timeout, this, &DesktopPresence::publishProgress);
}

void DesktopPresence::blocksFlowing()
{
    m_sinceFirstBlock.start();
    if (m_settings.keepAwake)
        m_awake.hold(QStringLiteral("Copying the TI-92 ROM"),
                     portalHandle(m_windows ? m_windows().value(0) : nullptr));
    if (m_settings.launcherProgress) {
        m_lastPublished = -1;
        publishProgress();
        m_progressTimer.start();
    }
}

void DesktopPresence::publishProgress()
{
    const float size = m_dumpState.imageSize();
    const int thousandths =
        size > 0 ? static_cast<int>(std::floor(1000.0 * m_dumpState.position() / size)) : 0;
    // Converting fills the progress window's bar a second time; the task bar keeps to
    // the dump as a whole and never goes back.
    if (thousandths <= m_lastPublished)
        return;
    m_lastPublished = thousandths;
    m_launcher.showProgress(thousandths / 1000.0);
}

void DesktopPresence::dumpEnded(const DumpResult& result)
{
    if (!m_sinceFirstBlock.isValid())
        return; // no block came: nothing was started outside the windows
    if (m_progressTimer.isActive()) {
        m_progressTimer.stop();
        m_launcher.clear();
    }
    m_awake.release();
    // A close or a signal was the person's own doing; they need no news of it.
    if (result.end != DumpResult::End::Interrupted && !aWindowIsActive())
        tellTheEnd(result);
    m_sinceFirstBlock.invalidate();
}

bool DesktopPresence::aWindowIsActive() const
{
    if (!m_windows)
        return false;
    const QList<QWidget*> ours = m_windows();
    // A box of ours in front counts as the program being looked at.
    for (const QWidget* active = QApplication::activeWindow(); active;
         active = active->parentWidget())
        if (ours.contains(active))
            return true;
    return false;
}

void DesktopPresence::tellTheEnd(const DumpResult& result)
{
    if (m_windows)
        for (QWidget* window : m_windows())
            if (window && window->isVisible())
                QApplication::alert(window);
    const QString image = QFileInfo(m_choices.targetName()).absoluteFilePath();
    notifyDesktop(m_desktopId, noticeSummary(result),
                  noticeBody(result, image, m_sinceFirstBlock.elapsed()));
}
