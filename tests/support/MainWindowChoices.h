// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Form1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

// Makes the three choices on the shown main window as a user does: the device joins
// the port list and is chosen, the size row is chosen, and a click on the target
// field runs the target selection, whose dialog the caller's prompts answer.
inline void chooseOnMainWindow(Form1& form, const QString& device, int sizeRow)
{
    form.show();
    form.cboPort->addItem(device, device);
    form.cboPort->setCurrentIndex(form.cboPort->count() - 1);
    form.List1->setCurrentRow(sizeRow);
    QTest::mouseClick(form.Text1, Qt::LeftButton);
}
