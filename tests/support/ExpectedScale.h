// The scale a GUI suite was registered to run at, so that it can check it runs at that scale.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace quelton::testing {

// The N of the suite's --expected-scale=N argument, 1 without one. A registration that asks for
// another scale passes it beside the environment that sets the scale, so a suite comparing it
// with the screen's pixel ratio fails when that environment is lost on the way.
inline double expectedScale()
{
    const QString option = QStringLiteral("--expected-scale=");
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(option))
            return argument.mid(option.size()).toDouble();
    }
    return 1;
}

} // namespace quelton::testing
