// The results a modal form or message box ends with.
#pragma once

namespace quelton {

// mrNone while the form is up; any other value ends its modal loop.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

} // namespace quelton
