// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpWatcher.h"

#include <QString>

#include <memory>

class DumpChoices;
class Form1;
class QSettings;
class TargetSelection;

// The port, the size and the folder of the last successful dump, kept in a settings file
// and offered at the next start: the port and the size chosen, the file dialog opening
// in that folder. A port that is not there any more is not offered.
class RememberedChoices final : public DumpWatcher
{
public:
    // Without a settings file nothing is remembered.
    RememberedChoices(const QString& settingsFile, const DumpChoices& choices);
    ~RememberedChoices() override;
    RememberedChoices(const RememberedChoices&) = delete;
    RememberedChoices& operator=(const RememberedChoices&) = delete;

    // The user's own file: brevin/brevin.conf in the configuration folder
    // ($XDG_CONFIG_HOME, ~/.config by default).
    static QString userSettingsFile();

    void offer(Form1& form, TargetSelection& selection) const;

    void blocksFlowing() override {}
    void dumpEnded(const DumpResult& result) override;

private:
    std::unique_ptr<QSettings> m_settings;
    const DumpChoices* m_choices = nullptr;
};
