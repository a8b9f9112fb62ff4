// The program file: starts the application, creates the clock window and the alarm message
// dialog, and runs the message loop until File > Exit.
#include "app/ProgramStartup.h"
#include "app/clock2.h"
#include "app/mytime1.h"
#include "platform/application/Application.h"
#include "platform/application/DisplayConnection.h"
#include "platform/application/SingleInstance.h"
#include "platform/base/ProcessMemory.h"
#include "platform/base/TextConversion.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[])
{
    quelton::configureHeap();
    // X11 where there is an X display, so the window keeps its place in a Wayland session too.
    quelton::prepareDisplayConnection();
    QApplication qtApplication(argc, argv);
    quelton::TApplication application;
    // One clock per folder: a start from the folder of a running clock shows that clock and
    // ends before it reads, writes or asks anything.
    const quelton::SingleInstance instance(quelton::toBytes(QCoreApplication::applicationDirPath()));
    if (!instance.problem().empty())
        std::fprintf(stderr, "quelton: %s\n", instance.problem().c_str());
    if (instance.anotherClockHolds()) {
        if (instance.askRunningClockToShow(std::chrono::seconds(3)))
            return 0;
        std::fputs("quelton: a clock runs from this folder but could not be reached; ending\n", stderr);
        return 1;
    }
    try {
        quelton::StartProgram(*quelton::Application);
        quelton::Application->CreateForm(quelton::Form1);
        quelton::Application->CreateForm(quelton::Form2);
    } catch (...) {
        // A window that cannot even be built is reported; there is nothing to run then.
        quelton::Application->HandleException();
        return 1;
    }
    return quelton::Application->Run();
}
