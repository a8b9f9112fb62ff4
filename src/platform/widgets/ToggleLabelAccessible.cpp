// The accessible face of a keyboard-toggle label: a checkable button named by the label's caption,
// with Press and Toggle actions. Qt 6.4's bridge to the accessibility bus has no toggle-button
// role: there it is a push button with the Toggle action.
#include "platform/widgets/ToggleLabelAccessible.h"

#include "platform/widgets/Label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

namespace quelton {

namespace {

class ToggleLabelAccessible final : public QAccessibleWidget {
public:
    explicit ToggleLabelAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() || action == toggleAction())
            label()->Click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TLabel* label() const { return static_cast<TLabel*>(widget()); }
};

QAccessibleInterface* toggleLabelFactory(const QString& /*className*/, QObject* object)
{
    auto* label = qobject_cast<TLabel*>(object);
    if (!label || !label->IsKeyboardToggle())
        return nullptr; // a plain label: Qt's own interface
    return new ToggleLabelAccessible(label);
}

} // namespace

void refreshToggleLabelAccessibility(TLabel& label)
{
    static const bool installed = [] {
        QAccessible::installFactory(toggleLabelFactory);
        return true;
    }();
    static_cast<void>(installed);
    // Qt makes a label's face at its first accessibility event (setting a caption sends one),
    // listening screen reader or not. Asked now, the cache hands back the face it holds (or makes
    // one); deleted, the next question makes the face the setting calls for.
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

} // namespace quelton
