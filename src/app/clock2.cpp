// The alarm message dialog's design: its caption and place; it stays hidden until the
// main window opens it.
#include "app/clock2.h"

#include "app/ProgramState.h"

namespace quelton {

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
}

} // namespace quelton
