// The accessible face of an up-down: a spin button with a value (the number shown in its edit),
// a minimum and a maximum, and increase and decrease actions. A value set by a screen reader is
// reached by single steps, each the same as a click on an arrow, so the edit's change handler
// sees every number on the way as it does for the arrows.
#include "platform/widgets/UpDownAccessible.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/widgets/UpDown.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quelton {

namespace {

class UpDownAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(TUpDown* upDown) : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QString::number(upDown()->ShownValue());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return upDown()->ShownValue(); }
    QVariant minimumValue() const override { return upDown()->Min(); }
    QVariant maximumValue() const override { return upDown()->Max(); }
    QVariant minimumStepSize() const override { return 1; }

    void setCurrentValue(const QVariant& value) override
    {
        bool isNumber = false;
        const int wanted = value.toInt(&isNumber);
        if (!isNumber)
            return;
        runGuarded([this, wanted] { stepTowards(wanted); });
    }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            runGuarded([this] { upDown()->ClickUp(); });
        else if (action == decreaseAction())
            runGuarded([this] { upDown()->ClickDown(); });
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TUpDown* upDown() const { return static_cast<TUpDown*>(widget()); }

    void stepTowards(int wanted)
    {
        // Each step either moves towards the wanted number or stops at a limit.
        for (int shown = upDown()->ShownValue(); shown != wanted;) {
            if (wanted > shown)
                upDown()->ClickUp();
            else
                upDown()->ClickDown();
            const int now = upDown()->ShownValue();
            if (now == shown)
                break;
            shown = now;
        }
    }
};

QAccessibleInterface* upDownFactory(const QString& /*className*/, QObject* object)
{
    if (auto* upDown = qobject_cast<TUpDown*>(object))
        return new UpDownAccessible(upDown);
    return nullptr;
}

} // namespace

void registerUpDownAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(upDownFactory);
        return true;
    }();
    static_cast<void>(installed);
}

void notifyUpDownValueChanged(TUpDown& upDown)
{
    QAccessibleValueChangeEvent changed(&upDown, upDown.ShownValue());
    QAccessible::updateAccessibility(&changed);
}

} // namespace quelton
