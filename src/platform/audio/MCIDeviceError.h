// The error the media player raises; its message is the text the user sees in the report.
#pragma once

#include "core/Errors.h"

namespace quelton {

// A sound device that cannot be opened or used: the sound reader's or the audio service's text,
// or "No MCI device open" for a request without an open device.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

} // namespace quelton
