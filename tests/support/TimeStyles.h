// The time styles of two common systems, as their locales report them, for tests that need a
// known style in force.
#pragma once

#include "core/TimeFormat.h"

namespace quelton::testing {

// "9:05:07 PM": 12-hour, no leading zero, two-letter designators.
inline TimeFormatSettings englishUs()
{
    return {":", "AM", "PM", true, false, true};
}

// "21:05:07": 24-hour with a leading zero and no designators.
inline TimeFormatSettings german()
{
    return {":", "", "", false, true, true};
}

} // namespace quelton::testing
