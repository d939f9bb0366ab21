// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include "ui/NeverPainted.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace {

// Tells Qt's accessibility what a widget stands for. The functions in the Accessibility namespace
// mark widgets with dynamic properties, and brevinInterfaces() reads these when Qt asks for a
// widget's interface, building a matching one or returning null so that Qt goes on to its own. The
// hidden mark works differently: the parent's FrameInterface reads it whenever children are
// listed, so it counts only directly under a window marked by showAsFrame().
constexpr char kFrame[] = "brevinAccessibleFrame";
constexpr char kPicture[] = "brevinAccessiblePicture";
constexpr char kHidden[] = "brevinAccessibleHidden";
constexpr char kCaption[] = "brevinAccessibleCaption";
constexpr char kPercentage[] = "brevinAccessiblePercentage";
constexpr char kNotification[] = "brevinAccessibleNotification";

bool isHidden(const QWidget* widget)
{
    // An unset property is an invalid variant, which reads as false, so unmarked widgets stay in
    // the tree.
    return widget->property(kHidden).toBool();
}

// A window whose hidden parts are left out of its children.
class FrameInterface final : public QAccessibleWidget
{
public:
    explicit FrameInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    // The count, child() and indexOfChild() all go through shownChildren(), so their indexes
    // agree: with A, hidden B and C, the count is 2 and C has index 1. The list is built afresh on
    // each call, which lets a later mark or a new child take effect.
    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The cast below holds only for widgets. A hidden child passes this test but is not in the
        // list, so it gives -1 as well.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // The same children Qt's own interface lists, less the hidden ones.
    QList<QWidget*> shownChildren() const
    {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* part = qobject_cast<QWidget*>(object);
            // Layouts and other plain objects fail the cast; a dialog owned by this window is a
            // window itself and no part of it.
            if (part && !part->isWindow() && !isHidden(part))
                children.append(part);
        }
        return children;
    }
};

// A label read as its caption followed by what it shows.
class CaptionedValueInterface final : public QAccessibleWidget
{
public:
    CaptionedValueInterface(QLabel* value, QLabel* caption)
        : QAccessibleWidget(value, QAccessible::StaticText), m_caption(caption)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name)
            return QAccessibleWidget::text(type);
        const QString shown = static_cast<QLabel*>(widget())->text();
        // Joined without a separator, so any space must come from the caption: "Size: " and "12"
        // read as "Size: 12". Both texts are fetched at each call and so follow later changes.
        return m_caption ? m_caption->text() + shown : shown;
    }

private:
    // Becomes null when the caption is destroyed first; the value is then read alone.
    QPointer<QLabel> m_caption;
};

// A bar read as the share of its range it has covered, rounded down: it reads 100 %
// only when it is full.
class PercentageInterface final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PercentageInterface(QProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Value)
            return QAccessibleWidget::text(type);
        // Widened to 64 bits because the span of two ints, and the product with 100, can overflow
        // an int. From 0 to 3 with value 2, 200 / 3 gives "66%". An empty range, as a busy bar
        // has, gives no text instead of a division by zero.
        const qint64 range = qint64(bar()->maximum()) - bar()->minimum();
        const qint64 done = qint64(bar()->value()) - bar()->minimum();
        return range > 0 ? QString::number(done * 100 / range) + QLatin1Char('%') : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The explicit cast matters: the value interface is a second base class with its own
        // address inside the object, which a plain this, returned as void*, would miss.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value(); }
    // Does nothing, in keeping with the readOnly state: a reader may ask for the value but not
    // move the bar.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    // The cast holds because the constructor accepts nothing but a progress bar.
    QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
};

QAccessibleInterface* brevinInterfaces(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The first matching mark wins, so a widget marked both as frame and as picture becomes a
    // frame.
    if (widget->property(kFrame).toBool())
        return new FrameInterface(widget);
    if (auto* bar = qobject_cast<QProgressBar*>(widget); bar && bar->property(kPercentage).toBool())
        return new PercentageInterface(bar);
    if (widget->property(kPicture).toBool())
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (widget->property(kNotification).toBool())
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label without the mark yields a null pointer here and falls through to Qt's own
        // interface.
        if (auto* caption = qobject_cast<QLabel*>(label->property(kCaption).value<QObject*>()))
            return new CaptionedValueInterface(label, caption);
    }
    return nullptr;
}

// Marks take effect through the factory, which is installed before the first interface
// of a marked part is asked for.
void installFactory()
{
    // The initializer of a static local runs once, so marking many widgets installs the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(brevinInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

namespace Accessibility {

void showAsFrame(QWidget* window)
{
    installFactory();
    window->setProperty(kFrame, true);
}

void showAsPicture(QWidget* part)
{
    installFactory();
    part->setProperty(kPicture, true);
}

void hide(QWidget* part)
{
    installFactory();
    part->setProperty(kHidden, true);
}

void nameByCaption(QWidget* input, QLabel* caption)
{
    // The buddy link lets the caption's mnemonic focus the input; the accessible name is a copy
    // and does not follow later changes of the caption.
    caption->setBuddy(input);
    input->setAccessibleName(captionName(caption->text()));
}

void readAsPercentage(QProgressBar* bar)
{
    installFactory();
    bar->setProperty(kPercentage, true);
}

void readWithCaption(QLabel* value, QLabel* caption)
{
    installFactory();
    value->setProperty(kCaption, QVariant::fromValue<QObject*>(caption));
}

void announce(QLabel* label)
{
    // A new one each time: readers keep an object's name once read, and Qt 6.4 does not
    // tell them a new name in a form they take.
    delete label->findChild<QWidget*>(QLatin1String(kNotification), Qt::FindDirectChildrenOnly);
    // A label not on screen yet is read as its window appears.
    if (!label->isVisible())
        return;
    installFactory();
    // Owned by the label and found again by its object name, which is how the next call removes
    // it.
    auto* notice = new QWidget(label);
    notice->setObjectName(QLatin1String(kNotification));
    // Marked before it is named: setting the name can already make Qt create the interface, which
    // would then lack the notification role.
    notice->setProperty(kNotification, true);
    notice->setAccessibleName(label->text());
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setGeometry(0, 0, 0, 0);
    neverPaint(notice);
    // Shown last, so that it appears with its role and name complete.
    notice->show();
}

QString captionName(const QString& caption)
{
    // "Port :" loses its colon and becomes "Port ", which is why the result is trimmed a second
    // time. Only one colon is taken off.
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

} // namespace Accessibility
