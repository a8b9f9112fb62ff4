// The error types the program raises and reports; each carries the exact text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace quelton {

// Base of every error the program raises itself; what() is the user-visible message.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a valid number or time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a string list: "List index out of bounds".
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// Base of the file stream errors of the string list.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file %s".
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// "Cannot create file %s".
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// "Stream write error".
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// The I/O error codes the program distinguishes (see ioErrorMessage).
namespace IoError {
constexpr int None = 0;
constexpr int FileNotFound = 2;
constexpr int InvalidFilename = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int WriteFault = 29;
constexpr int ReadFault = 30;
constexpr int ReadBeyondEnd = 100;
constexpr int DiskFull = 101;
constexpr int FileNotOpen = 103;          // a record file used before it was opened or after close
constexpr int FileNotOpenForOutput = 105; // a write to a file opened for reading
constexpr int InvalidNumericInput = 106;
} // namespace IoError

// A failed record file operation, identified by its I/O error code (see ioErrorMessage).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int errorCode() const { return m_code; }

private:
    int m_code;
};

// The message for an I/O error code: "File not found", ..., or "I/O error %d".
std::string ioErrorMessage(int code);

} // namespace quelton
