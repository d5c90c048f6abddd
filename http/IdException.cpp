/*
 * Builds a socket error's message from its code and the system's text for that code.
 */
#include "http/IdException.h"

#include "platform/Sockets.h"

EIdSocketError::EIdSocketError(int code)
    : EIdException("Socket Error # " + std::to_string(code) + "\r\n" + SocketErrorText(code)),
      LastError_(code) {}
