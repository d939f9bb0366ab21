// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RememberedChoices.h"

#include "dump/DumpChoices.h"
#include "dump/DumpDriver.h"
#include "files/TargetSelection.h"
#include "platform/FileSystem.h"
#include "ui/Form1.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Keeps the last successful dump's choices under three settings keys and applies them at the next
// start. dumpEnded writes them and offer reads them back, each value on its own, so one that no
// longer fits does not hold back the others. Without a settings file both do nothing.
const QString kPort = QStringLiteral("lastDump/port");
const QString kSize = QStringLiteral("lastDump/size");
const QString kFolder = QStringLiteral("lastDump/folder");
const QString kCom = QStringLiteral("COM");

// An empty device path marks a numbered port, stored without a space: "COM2", although the list
// shows "COM 2".
QString portWord(const PortChoice& port)
{
    return port.devicePath().isEmpty() ? kCom + QString::number(port.comNumber())
                                       : port.devicePath();
}

} // namespace

RememberedChoices::RememberedChoices(const QString& settingsFile, const DumpChoices& choices)
    : m_choices(&choices)
{
    if (!settingsFile.isEmpty())
        m_settings = std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the whole type to
// delete it.
RememberedChoices::~RememberedChoices() = default;

QString RememberedChoices::userSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("brevin/brevin.conf"));
}

void RememberedChoices::offer(Form1& form, TargetSelection& selection) const
{
    if (!m_settings)
        return;
    const QString port = m_settings->value(kPort).toString();
    bool isCom = false;
    const int com = port.startsWith(kCom) ? port.mid(kCom.size()).toInt(&isCom) : 0;
    // "COM2" becomes row 1, as the numbered ports come first in the list. Other text is looked up
    // as a device path; one that is gone gives -1 and leaves the selection alone.
    const int portRow = isCom ? com - 1 : form.cboPort->findData(port);
    if (portRow >= 0 && portRow < form.cboPort->count())
        form.cboPort->setCurrentIndex(portRow);
    if (const auto size = sizeChoiceForWord(m_settings->value(kSize).toString()))
        form.List1->setCurrentRow(static_cast<int>(*size));
    const QString folder = m_settings->value(kFolder).toString();
    if (!folder.isEmpty() && FileSystem::entryAt(folder) == FileSystem::Entry::Folder)
        selection.offerFolder(folder);
}

void RememberedChoices::dumpEnded(const DumpResult& result)
{
    // A dump that did not succeed leaves the earlier choices in place.
    if (!m_settings || result.end != DumpResult::End::Succeeded)
        return;
    m_settings->setValue(kPort, portWord(m_choices->portChoice()));
    if (const auto size = romSizeFor(m_choices->sizeChoice()))
        m_settings->setValue(kSize, fromEngine(size->word));
    m_settings->setValue(kFolder, QFileInfo(result.image).absolutePath());
    // Written now: the program ends once the success box is closed.
    m_settings->sync();
    // Checked after sync(), since setValue alone may not have touched the file yet.
    if (m_settings->status() != QSettings::NoError)
        qWarning("brevin: the choices of this dump could not be kept in %s; the next start "
                 "offers none.",
                 qPrintable(m_settings->fileName()));
}
