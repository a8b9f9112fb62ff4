// The program's widget style: the base style with the menu bar's extension arrow read directly.
#include "platform/style/ProgramStyle.h"

#include "platform/style/BuiltInImages.h"
#include "platform/style/LazyIconEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <QStyleOption>
#include <QWidget>

#include <initializer_list>

namespace quelton {

namespace {

// Qt's own images of the extension arrow, at the sizes it ships them in, read when the arrow is
// first drawn: every menu bar asks for it when it is made, and shows it only when its menus do
// not fit.
QIcon BuiltInIcon(const char* stem, std::initializer_list<int> sizes)
{
    QStringList resources;
    for (int size : sizes) {
        const QString resource = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                     .arg(QLatin1String(stem))
                                     .arg(size);
        if (QFile::exists(resource))
            resources.append(resource);
    }
    if (resources.isEmpty())
        return {};
    return QIcon(new LazyIconEngine([resources] {
        QIcon icon;
        for (const QString& resource : resources) {
            const QPixmap pixmap = readBuiltInPng(resource);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
        return icon;
    }));
}

bool RightToLeft(const QStyleOption* option, const QWidget* widget)
{
    if (option)
        return option->direction == Qt::RightToLeft;
    return widget ? widget->layoutDirection() == Qt::RightToLeft
                  : QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

} // namespace

ProgramStyle::ProgramStyle() = default;

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    QIcon icon;
    if (standardIcon == SP_ToolBarHorizontalExtensionButton)
        icon = RightToLeft(option, widget) ? BuiltInIcon("toolbar-ext-h-rtl", {8, 16, 32})
                                           : BuiltInIcon("toolbar-ext-h", {8, 16, 32});
    else if (standardIcon == SP_ToolBarVerticalExtensionButton)
        icon = BuiltInIcon("toolbar-ext-v", {5, 10, 20});
    // Should a Qt of another version not ship these images, the base style finds its own.
    return icon.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : icon;
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace quelton
