// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/InactiveText.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

void copyActiveText(QWidget* window)
{
    const QPalette inherited = QApplication::palette(window);
    // Only these roles are the window's own; everything else follows the application.
    QPalette own;
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        own.setColor(QPalette::Inactive, role, inherited.color(QPalette::Active, role));
    window->setPalette(own);
}

class PaletteFollower final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            copyActiveText(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepTextWhenInactive(QWidget* window)
{
    copyActiveText(window);
    // One for all windows, so that none gains a child the windows do not list.
    static auto* const follower = new PaletteFollower(QCoreApplication::instance());
    window->installEventFilter(follower);
}
