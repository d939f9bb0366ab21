// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SizeList.h"

#include <QFocusEvent>

int SizeList::chosenRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SizeList::focusInEvent(QFocusEvent* event)
{
    // The keys move on from the chosen entry; with none chosen, nothing is made current
    // (that would choose one).
    if (const int row = chosenRow(); row >= 0)
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    QListWidget::focusInEvent(event);
}

void SizeList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void SizeList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListWidget::currentChanged(current, previous);
    // Chosen from outside (the command line, the last dump) or left by the focus: the
    // choice stays selected, no entry stays current.
    if (current.isValid() && !hasFocus())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}
