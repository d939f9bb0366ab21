// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WidgetPrompts.h"

#include "about/SystemTexts.h"
#include "platform/FileManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace {

// A file link in the informative text shows that file in the file manager, from the
// mouse and from the keyboard (Tab reaches the link, Enter follows it).
void followFileLinks(QMessageBox& box, const QString& informative)
{
    for (QLabel* label : box.findChildren<QLabel*>()) {
        // The box offers no access to its informative label, so the label is found by comparing
        // texts. This works only after setInformativeText has created it, which is why messageBox
        // calls this function second.
        if (label->text() != informative)
            continue;
        // With this off, the label emits linkActivated instead of handing the link to the desktop
        // itself.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
            showInFileManager(QUrl(link).toLocalFile(), [](const QString& folder) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            });
        });
    }
}

} // namespace

// Shows a modal box and returns only when it is answered. An empty title falls back to the
// application's own, and an empty informative text adds no second label.
Answer WidgetPrompts::messageBox(const QString& text, MessageStyle style, const QString& title,
                                 const QString& informative)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? SystemText::applicationTitle() : title);
    box.setText(text);
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
        followFileLinks(box, informative);
    }
    switch (style) {
    case MessageStyle::YesNoCancelQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the window's close button count as Cancel, so neither can be taken for a Yes
        // or a No.
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageStyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageStyle::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageStyle::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // The styles with a single button all end here, also when the box is dismissed with Escape.
    default:
        return Answer::Ok;
    }
}

// Returns the chosen path, or nothing when the dialog is cancelled, so callers must tell the two
// apart before using the name.
std::optional<QString> WidgetPrompts::showOpen(const OpenDialogSettings& settings)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A target usually does not exist yet, so any name may be typed.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Appended to a typed name that has no suffix: with "rom", typing "ti92" yields "ti92.rom".
    dialog.setDefaultSuffix(settings.defaultExt);
    dialog.setNameFilter(settings.filter);
    dialog.selectFile(settings.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
