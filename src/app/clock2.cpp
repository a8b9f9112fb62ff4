// The alarm message dialog: its design, the reminder it starts with, and its buttons.
#include "app/clock2.h"

#include "app/ProgramState.h"
#include "core/FontDescription.h"
#include "core/ShownText.h"
#include "core/StringList.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/ModalResult.h"
#include "platform/style/FontConversion.h"
#include "platform/widgets/Label.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>

#include <cstddef>
#include <utility>

namespace quelton {

namespace {

TPendingReminder Pending;
// The pending reminder as the main window last showed it.
TPendingReminder Shown;

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int width, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 40, width, 17);
    // Neither is the dialog's default or cancel button: Enter and Esc in the edit close nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

const TPendingReminder& PendingReminder()
{
    return Pending;
}

void SetPendingReminder(std::string text)
{
    Pending = TPendingReminder{std::move(text), false};
    if (Form2)
        Form2->ShowPendingReminder();
}

void MarkPendingReminderShown()
{
    Shown = Pending;
}

void OfferShownReminder()
{
    Pending = Shown;
    if (Form2)
        Form2->ShowPendingReminder();
}

void ConfirmPendingReminder()
{
    if (Pending.Edited)
        SetPendingReminder(StringList::asOneLine(Pending.Text));
}

void ResetPendingReminder()
{
    Pending = Shown = TPendingReminder{};
}

TForm2::TForm2() = default;

TForm2::~TForm2()
{
    // Plain routines reach the dialog through Form2: never leave it pointing at a freed form.
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::CreateComponents()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quelton"));
    // The program's icon is the application's, which every window takes.
    SetBounds(237, 185, 199, 90);
    SetDesignVisible(false);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // "MS Sans Serif" 8 pt in the window-text colour: the dialog's font.
    applyFont(*client, FontDescription{});
    setCentralWidget(client);

    Label1 = new TLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 0, 187, 13);
    Label1->SetCaption("Enter alarm text.  Eg. \"Switch off stove\"");

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 16, 169, 21);
    connect(Edit1, &QLineEdit::textChanged, this, guarded([this](const QString&) { Edit1Change(); }));
    // The prompt labels the field: a screen reader names the field by it.
    Label1->setBuddy(Edit1);

    Button1 = MakeButton(client, "Button1", 8, 57, "OK");
    connect(Button1, &QPushButton::clicked, this, guarded([this](bool) { Button1Click(); }));
    Button2 = MakeButton(client, "Button2", 96, 65, "Clear All");
    connect(Button2, &QPushButton::clicked, this, guarded([this](bool) { Button2Click(); }));

    // Tab order: "OK", "Clear All", then the edit.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);

    OnCreate = [this] { FormCreate(); };
    OnActivate = [this] { FormActivate(); };
}

void TForm2::FormCreate()
{
    // The stored reminder is pending from the start, so an alarm rings with it even when the
    // dialog was never opened. The entry point creates the main window first, which loads it.
    ShowPendingReminder();
}

void TForm2::ShowPendingReminder()
{
    // Only what the edit can hold is converted: a reminder of any length costs the edit no more.
    // Showing it is no typing, so the reminder stays the program's own, whole.
    const QSignalBlocker showingIsNoTyping(Edit1);
    Edit1->setText(toQString(
        leadingCharacters(PendingReminder().Text, static_cast<std::size_t>(Edit1->maxLength()))));
}

void TForm2::Edit1Change()
{
    Pending = TPendingReminder{toBytes(Edit1->text()), true};
}

void TForm2::FormActivate()
{
    SetActiveControl(Edit1);
}

void TForm2::Button1Click()
{
    // OK: ends the dialog; the main window stores the text.
    SetModalResult(mrOk);
}

void TForm2::Button2Click()
{
    // Clear All: empties the edit; the dialog stays open.
    Edit1->clear();
}

} // namespace quelton
