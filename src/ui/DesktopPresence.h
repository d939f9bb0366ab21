// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpWatcher.h"
#include "platform/LauncherEntry.h"
#include "platform/SleepInhibitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class DumpChoices;
class DumpState;
class QWidget;

// What a dump shows of itself beyond the windows. While blocks flow the machine is
// kept awake and the task-bar entry shows the progress; at the end, when neither
// window is active, the windows ask for attention and one desktop notification tells
// the result, the image's place and the dump's whole time.
class DesktopPresence final : public QObject, public DumpWatcher
{
    Q_OBJECT

public:
    struct Settings
    {
        bool keepAwake = true;
        bool launcherProgress = true;
        // The task bar needs no finer steps, and a dump at line rate must not pay for them.
        std::chrono::milliseconds progressEvery{1000};
    };

    DesktopPresence(const QString& desktopId, const DumpState& dumpState,
                    const DumpChoices& choices, Settings settings);

    // The windows that count as the program being looked at, and that ask for attention.
    void setWindows(std::function<QList<QWidget*>()> windows) { m_windows = std::move(windows); }

    void blocksFlowing() override;
    void dumpEnded(const DumpResult& result) override;

private:
    void publishProgress();
    bool aWindowIsActive() const;
    void tellTheEnd(const DumpResult& result);

    QString m_desktopId;
    const DumpState& m_dumpState;
    const DumpChoices& m_choices;
    Settings m_settings;
    std::function<QList<QWidget*>()> m_windows;
    SleepInhibitor m_awake{SleepInhibitor::Ways::PortalOrLogind};
    LauncherEntry m_launcher{m_desktopId};
    QTimer m_progressTimer;
    QElapsedTimer m_sinceFirstBlock;
    int m_lastPublished = -1; // in thousandths
};
