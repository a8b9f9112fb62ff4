// The benchmark's floor program: one 200 x 193 window with a time label redrawn by a 450 ms
// timer and a hidden label whose own 450 ms timer keeps ticking. That is the work the clock
// did at idle before it woke only for a new second, and nothing more, so the clock's idle
// figures are read against it.
// With --menus it first draws what the clock draws before its window maps: a main window with
// the clock's menu bar (File with six items, Help with two), its time label and its status text
// set before it is shown, so that fontconfig, the font database and the font engines are made
// before the map as in the clock; the launch figure is read against this one too.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

// The clock's menu bar, with the clock's captions.
void addClockMenus(QMenuBar& bar)
{
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    for (const char* item :
         {"Set Alarm", "Alarm Sound", "Alarm Message", "Set Font", "Minimize", "Exit"})
        file->addAction(QString::fromLatin1(item));
    QMenu* help = bar.addMenu(QStringLiteral("Help"));
    for (const char* item : {"Help", "About"})
        help->addAction(QString::fromLatin1(item));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const bool menus = argc > 1 && std::strcmp(argv[1], "--menus") == 0;

    std::unique_ptr<QWidget> window;
    QWidget* client = nullptr;
    if (menus) {
        auto mainWindow = std::make_unique<QMainWindow>();
        mainWindow->setWindowTitle(QStringLiteral("Menu floor"));
        addClockMenus(*mainWindow->menuBar());
        client = new QWidget(mainWindow.get());
        mainWindow->setCentralWidget(client);
        window = std::move(mainWindow);
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Floor"));
        client = window.get();
    }
    window->setFixedSize(200, 193);

    QLabel time(client);
    time.setGeometry(16, 16, 168, 24);
    QTimer timeTicks;
    QObject::connect(&timeTicks, &QTimer::timeout, &time, [&time] {
        time.setText(QTime::currentTime().toString(QStringLiteral("h:mm:ss AP")));
    });
    timeTicks.start(450);

    if (menus) {
        // Measured before the map, as the clock measures its design caption in its clock font
        // and its alarm status.
        QFont clockFont(QStringLiteral("DejaVu Sans"), 20, QFont::Bold);
        time.setFont(clockFont);
        time.setText(QStringLiteral("Timelabel1"));
        auto* status = new QLabel(QStringLiteral("Alarm is not set"), client);
        QFont statusFont = status->font();
        statusFont.setPixelSize(16);
        status->setFont(statusFont);
        status->move(16, 48);
        status->adjustSize();
    }

    // Stands for the reminder label: hidden, but its timer runs all the time.
    QLabel reminder(client);
    reminder.setGeometry(8, 104, 100, 13);
    reminder.hide();
    QTimer reminderTicks;
    QObject::connect(&reminderTicks, &QTimer::timeout, &reminder, [&reminder] {
        reminder.setText(QStringLiteral("tick"));
    });
    reminderTicks.start(450);

    window->show();
    return application.exec();
}
