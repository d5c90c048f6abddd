// The reason the system gives for a failed call, as text for messages.
#pragma once

#include <string>

// The error code of the calling thread's last failed system call (errno; GetLastError on Windows).
int LastSystemError();
// The system's own text for code, without a final full stop or line end ("Input/output error").
std::string SystemErrorText(int code);
