// The benchmark's floor program: one 200 x 193 window with a time label redrawn by a 450 ms
// timer and a hidden label whose own 450 ms timer keeps ticking. That is the work the clock
// does at idle, and nothing more, so the clock's figures are read against it.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(200, 193);

    QLabel time(&window);
    time.setGeometry(16, 16, 168, 24);
    QTimer timeTicks;
    QObject::connect(&timeTicks, &QTimer::timeout, &time, [&time] {
        time.setText(QTime::currentTime().toString(QStringLiteral("h:mm:ss AP")));
    });
    timeTicks.start(450);

    // Stands for the reminder label: hidden, but its timer runs all the time.
    QLabel reminder(&window);
    reminder.setGeometry(8, 104, 100, 13);
    reminder.hide();
    QTimer reminderTicks;
    QObject::connect(&reminderTicks, &QTimer::timeout, &reminder, [&reminder] {
        reminder.setText(QStringLiteral("tick"));
    });
    reminderTicks.start(450);

    window.show();
    return application.exec();
}
