// The program's start-up facts: the icon built into the program, the design font, the sound
// server as the output the alarm rings through.
#include "app/ProgramStartup.h"

#include "platform/application/Application.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/style/BuiltInImages.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quelton {

namespace {

// The sizes the icon is rendered at when the program is built (from data/quelton.svg): those
// that window managers, task switchers and docks show, so that none has to scale an image.
constexpr int IconSizes[] = {16, 24, 32, 48, 64};
// The font every control of the design was drawn in.
const char* const DesignFontName = "MS Sans Serif";

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : IconSizes) {
        const QPixmap pixmap = readBuiltInPixels(QStringLiteral(":/icons/quelton-%1.argb32").arg(size), size);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void StartProgram(TApplication& application)
{
    setSystemAudioOutput(openPulseAudioOutput);
    application.Initialize({ProgramIcon(), DesignFontName});
}

} // namespace quelton
