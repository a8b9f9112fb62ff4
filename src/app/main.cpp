// The program file: starts the application, creates the clock window and the alarm message
// dialog, and runs the message loop until File > Exit.
#include "app/clock2.h"
#include "app/mytime1.h"
#include "platform/Application.h"
#include "platform/FontSystemWarmUp.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // The program's few threads (Qt's X reader, the font reading below, the sound server's
    // connections) share one heap: they never compete for it, and a heap of its own for each
    // would hold memory the clock never gets back.
    mallopt(M_ARENA_MAX, 1);
    quelton::FontSystemWarmUp fontSystem; // while Qt connects to the display
    QApplication qtApplication(argc, argv);
    fontSystem.Wait();
    quelton::TApplication application;
    try {
        quelton::Application->Initialize();
        quelton::Application->CreateForm(quelton::Form1);
        quelton::Application->CreateForm(quelton::Form2);
    } catch (...) {
        // A window that cannot even be built is reported; there is nothing to run then.
        quelton::Application->HandleException();
        return 1;
    }
    return quelton::Application->Run();
}
