// The alarm message dialog: a second form, created hidden at start-up, in which the user types
// the reminder that blinks when the alarm rings. Its edit holds the pending reminder.
#pragma once

#include "platform/widgets/Form.h"

#include <QString>

#include <string>

class QLineEdit;
class QPushButton;

namespace quelton {

class TLabel;

class TForm2 : public TForm {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    // Components of the design, in the order they are created; each Qt object name is the
    // design name.
    TLabel* Label1 = nullptr;       // the prompt
    QLineEdit* Edit1 = nullptr;     // the pending reminder, read by the ringing
    QPushButton* Button1 = nullptr; // "OK"
    QPushButton* Button2 = nullptr; // "Clear All"

    // Start-up: the pending reminder starts as the one the main window loaded.
    void FormCreate();

    // Puts a reminder into the edit: as much of it as the edit can hold.
    void OfferReminder(const std::string& reminder);
    // Whether the edit holds anything other than what it was last offered.
    bool ReminderEdited() const;
    // The edited reminder as one line, each line break typed or pasted as one space; the edit
    // then holds that line too, so that a ringing shows what was stored.
    std::string TakeEditedReminder();
    // Each time the dialog becomes the active window: the keyboard goes to the edit.
    void FormActivate();
    void Button1Click();
    void Button2Click();

protected:
    void CreateComponents() override;

private:
    QString m_offered; // the edit's text right after the last OfferReminder
};

} // namespace quelton
