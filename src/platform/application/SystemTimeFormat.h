// The user's time style, read from the locale once at start-up.
#pragma once

#include "core/TimeFormat.h"

class QLocale;

namespace quelton {

// Separator, designators, 12/24-hour clock, leading zero and seconds of the locale's long
// time format (en_US: "9:05:07 PM"; de_DE: "21:05:07").
TimeFormatSettings timeFormatFromLocale(const QLocale& locale);

} // namespace quelton
