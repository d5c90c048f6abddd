// The exception classes of the HTTP server family, with their fixed message texts.
#pragma once

#include "platform/SysUtils.h"

#include <string>

// Root of the family: every exception class here derives from it, so one catch of it takes them
// all.
class EIdException : public Exception {
public:
    using Exception::Exception;
};

// Groups the two connection-end conditions below, so they can be caught apart from the real
// failures.
class EIdSilentException : public EIdException {
public:
    using EIdException::EIdException;
};

// The peer closed its side of the connection.
class EIdConnClosedGracefully : public EIdSilentException {
public:
    // The message is fixed, and the constructor takes no arguments.
    EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
};

// An answer whose body became untrue while it was sent (TIdHTTPResponseInfo::BeforeLastByte).
class EIdAnswerWithdrawn : public EIdSilentException {
public:
    EIdAnswerWithdrawn() : EIdSilentException("The answer was withdrawn before its end.") {}
};

// Not an EIdSilentException, so a catch of the silent base does not take it.
class EIdClosedSocket : public EIdException {
public:
    EIdClosedSocket() : EIdException("Disconnected.") {}
};

class EIdReadTimeout : public EIdException {
public:
    EIdReadTimeout() : EIdException("Read Timeout") {}
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

// A failed socket call: "Socket Error # <code>\r\n<text of the code>".
class EIdSocketError : public EIdException {
public:
    // Explicit, so an int never becomes this exception by implicit conversion. The message is
    // built from the code.
    explicit EIdSocketError(int code);
    // The code given at construction, kept apart from the message text.
    int LastError() const { return LastError_; }

private:
    int LastError_;
};

class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

// Base of the bind failures below, and it also takes any message.
class EIdSocketHandleError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdCouldNotBindSocket : public EIdSocketHandleError {
public:
    EIdCouldNotBindSocket()
        : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
};

class EIdCanNotBindPortInRange : public EIdSocketHandleError {
public:
    // Example: 8000 and 8010 give "Can not bind in port range (8000 - 8010)".
    EIdCanNotBindPortInRange(int min, int max)
        : EIdSocketHandleError("Can not bind in port range (" + std::to_string(min) + " - " +
                               std::to_string(max) + ")") {}
};

class EIdInvalidPortRange : public EIdSocketHandleError {
public:
    // Same message form as EIdCanNotBindPortInRange, with the range as given.
    EIdInvalidPortRange(int min, int max)
        : EIdSocketHandleError("Invalid Port Range (" + std::to_string(min) + " - " +
                               std::to_string(max) + ")") {}
};

// Base of the connection read errors. Catching it also takes EIdNotEnoughDataInBuffer,
// EIdNoDataToRead, EIdNotConnected and EIdReadLimitExceeded.
class EIdTCPConnectionError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdObjectTypeNotSupported : public EIdTCPConnectionError {
public:
    EIdObjectTypeNotSupported() : EIdTCPConnectionError("Object type not supported.") {}
};

class EIdNotEnoughDataInBuffer : public EIdTCPConnectionError {
public:
    // Raised by TIdManagedBuffer::Remove and Extract when more bytes are asked for than the buffer
    // holds.
    EIdNotEnoughDataInBuffer() : EIdTCPConnectionError("Not enough data in buffer.") {}
};

class EIdNoDataToRead : public EIdTCPConnectionError {
public:
    EIdNoDataToRead() : EIdTCPConnectionError("No data to read.") {}
};

class EIdNotConnected : public EIdTCPConnectionError {
public:
    EIdNotConnected() : EIdTCPConnectionError("Not Connected") {}
};

// More bytes than a read was allowed to take (header block or request body).
class EIdReadLimitExceeded : public EIdTCPConnectionError {
public:
    using EIdTCPConnectionError::EIdTCPConnectionError;
};

// Base of the server's own errors: no execute handler, and threads that did not end in time.
class EIdTCPServerError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdNoExecuteSpecified : public EIdTCPServerError {
public:
    EIdNoExecuteSpecified() : EIdTCPServerError("No execute handler found.") {}
};

class EIdTerminateThreadTimeout : public EIdTCPServerError {
public:
    EIdTerminateThreadTimeout() : EIdTCPServerError("Terminate Thread Timeout") {}
};

// Base of thread errors, and it also takes any message.
class EIdThreadException : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdThreadTerminateAndWaitFor : public EIdThreadException {
public:
    EIdThreadTerminateAndWaitFor()
        : EIdThreadException("Cannot call TerminateAndWaitFor on FreeAndTerminate threads") {}
};

// Base of thread manager errors.
class EIdThreadMgrError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdThreadClassNotSpecified : public EIdThreadMgrError {
public:
    EIdThreadClassNotSpecified() : EIdThreadMgrError("Thread Class Not Specified.") {}
};

class EIdStackError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdStackInitializationFailed : public EIdStackError {
public:
    using EIdStackError::EIdStackError;
};

// Base of the HTTP server errors below.
class EIdHTTPServerError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdHTTPHeaderAlreadyWritten : public EIdHTTPServerError {
public:
    EIdHTTPHeaderAlreadyWritten() : EIdHTTPServerError("Header has already been written.") {}
};

class EIdHTTPErrorParsingCommand : public EIdHTTPServerError {
public:
    EIdHTTPErrorParsingCommand() : EIdHTTPServerError("Error in parsing command.") {}
};

class EIdHTTPUnsupportedAuthorisationScheme : public EIdHTTPServerError {
public:
    EIdHTTPUnsupportedAuthorisationScheme()
        : EIdHTTPServerError("Unsupported authorization scheme.") {}
};

class EIdHTTPCannotSwitchSessionStateWhenActive : public EIdHTTPServerError {
public:
    // The message is fixed, and the constructor takes no arguments.
    EIdHTTPCannotSwitchSessionStateWhenActive()
        : EIdHTTPServerError("Cannot change session state when the server is active.") {}
};
