// The display connection's settings that must be in place before Qt connects.
#include "platform/application/DisplayConnection.h"

#include <QByteArray>
#include <QtGlobal>

namespace quelton {

void prepareDisplayConnection()
{
    // Read by Qt's xcb platform when it connects; any value switches shared memory off.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}

} // namespace quelton
