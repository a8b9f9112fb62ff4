// The I/O error codes of the record file routines and the texts the user sees for them.
#include "core/Errors.h"

namespace quelton {

EInOutError::EInOutError(int code) : Exception(ioErrorMessage(code)), m_code(code) {}

std::string ioErrorMessage(int code)
{
    switch (code) {
    case IoError::FileNotFound:
        return "File not found";
    case IoError::InvalidFilename:
        return "Invalid filename";
    case IoError::TooManyOpenFiles:
        return "Too many open files";
    case IoError::AccessDenied:
        return "File access denied";
    case IoError::ReadBeyondEnd:
        return "Read beyond end of file";
    case IoError::DiskFull:
        return "Disk full";
    case IoError::InvalidNumericInput:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

} // namespace quelton
