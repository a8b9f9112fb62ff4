// The alarm message dialog: a second form, created hidden at start-up, in which the user types
// the reminder that blinks when the alarm rings; and the pending reminder itself, whose one home
// is this unit.
#pragma once

#include "platform/widgets/Form.h"

#include <string>

class QLineEdit;
class QPushButton;

namespace quelton {

class TLabel;

// The pending reminder: the text the next ringing shows and "OK" stores, whole, in the system's
// code page. It is line 2 of alarm.ini as read at start-up, the text last confirmed, or what the
// user has typed into the dialog since; the dialog's edit and the main window's blinking label
// only show it.
struct TPendingReminder {
    std::string Text;
    // Typed into the dialog's edit, which then holds it whole (line breaks pasted into it
    // included); false for a text the program set, which the edit may hold only in part.
    bool Edited = false;
};

// The program's one pending reminder.
const TPendingReminder& PendingReminder();
// The main window now shows the pending reminder (at start-up, a ringing, "OK"): that text is
// the one the dialog opens with, whatever is typed and left without "OK" meanwhile.
void MarkPendingReminderShown();
// Opening the dialog: the reminder the main window shows is pending again, with whether it had
// been typed, and the edit shows it.
void OfferShownReminder();
// Makes `text` the pending reminder as the program's own, not edited; the dialog's edit shows it.
void SetPendingReminder(std::string text);
// "OK" takes the pending reminder: a typed one becomes one line, each line break in it one
// space, so that the file keeps one line per setting; one the program set stays byte for byte,
// also where the edit could not hold all of it.
void ConfirmPendingReminder();
// The empty reminder of program start, pending and shown; part of the reset of the program's
// shared values.
void ResetPendingReminder();

class TForm2 : public TForm {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    // Components of the design, in the order they are created; each Qt object name is the
    // design name.
    TLabel* Label1 = nullptr;       // the prompt
    QLineEdit* Edit1 = nullptr;     // shows the pending reminder; typing there replaces it
    QPushButton* Button1 = nullptr; // "OK"
    QPushButton* Button2 = nullptr; // "Clear All"

    // Start-up: the edit shows the pending reminder the main window loaded.
    void FormCreate();

    // The edit shows the pending reminder: as much of it as the edit can hold.
    void ShowPendingReminder();
    // Typed, pasted or cleared: the edit's text is the pending reminder from now on.
    void Edit1Change();
    // Each time the dialog becomes the active window: the keyboard goes to the edit.
    void FormActivate();
    void Button1Click();
    void Button2Click();

protected:
    void CreateComponents() override;
};

} // namespace quelton
