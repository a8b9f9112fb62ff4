// The ringing beyond the window: the attention the main window asks of the taskbar, and the
// desktop notification that carries the reminder and a "Kill Alarm" of its own.
#include "app/mytime1.h"

#include "app/clock2.h"
#include "core/ShownText.h"
#include "core/StringUtils.h"
#include "platform/base/TextConversion.h"
#include "platform/desktop/DesktopNotification.h"
#include "platform/desktop/WindowAttention.h"
#include "platform/widgets/Label.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace quelton {

namespace {

// The size of the picture the notification carries: what notification servers show.
constexpr int NoticeIconSize = 64;

} // namespace

void TForm1::AnnounceRinging()
{
    // The notice says what the blinking reminder says; a blank reminder blinks nothing, so the
    // notice names the alarm's time as the status shows it.
    const std::string& reminder = PendingReminder().Text;
    NotificationContent notice;
    notice.appName = QStringLiteral("Quelton");
    notice.summary = QStringLiteral("Quelton");
    notice.body = toQString(Trim(reminder).empty() ? Label3->Caption() : shownText(reminder));
    notice.iconName = QStringLiteral("quelton");
    notice.icon = windowIcon().pixmap(QSize(NoticeIconSize, NoticeIconSize)).toImage();
    notice.desktopEntry = QStringLiteral("quelton");
    notice.actionLabel = QStringLiteral("Kill Alarm");
    notice.critical = true;
    // The program rings with its own sound.
    notice.suppressSound = true;
    Notification1->show(notice);
    requestAttention(*this);
}

void TForm1::WithdrawRingingNotice()
{
    Notification1->close();
    withdrawAttention(*this);
}

} // namespace quelton
