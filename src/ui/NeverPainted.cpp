// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NeverPainted.h"

#include <QEvent>
#include <QWidget>

namespace {

// Stops a widget's paint events before they reach it; neverPaint also turns off both background
// fills and makes the part own its filter, so they are deleted together.
class PaintSwallower final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Paint || QObject::eventFilter(watched, event);
    }
};

} // namespace

void neverPaint(QWidget* part)
{
    part->setAttribute(Qt::WA_NoSystemBackground);
    part->setAutoFillBackground(false);
    part->installEventFilter(new PaintSwallower(part));
}
