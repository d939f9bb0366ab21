// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

// The ROM size list. The chosen entry is its selected one; an entry is current only
// while the list has the focus. Screen readers are told that the current entry has the
// focus, so a list that kept one beside the focused start button had two parts claim
// it, and the reader announced the list.
class SizeList final : public QListWidget
{
    Q_OBJECT

public:
    explicit SizeList(QWidget* parent = nullptr) : QListWidget(parent) {}

    int chosenRow() const; // -1 for none

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
