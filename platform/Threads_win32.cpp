#include "platform/Threads.h"

#include <process.h>
#include <system_error>
#include <windows.h>

void TSystemThread::Start(std::function<void()> body, std::size_t stackSize) {
    Join();
    Body_ = std::move(body);
    // The size is what the thread commits at most; STACK_SIZE_PARAM_IS_A_RESERVATION makes it the
    // reservation, so a small size really gives a small stack (the system rounds it up).
    // (On x64 there is one calling convention, so the lambda serves as the thread's entry.)
    unsigned (*entry)(void*) = [](void* self) -> unsigned {
        Trampoline(self);
        return 0;
    };
    const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackSize), entry,
                                                 this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0)
        throw std::system_error(errno, std::generic_category(), "_beginthreadex");
    Handle_ = handle;
    Started_ = true;
}

void TSystemThread::Join() {
    if (!Started_)
        return;
    const auto handle = reinterpret_cast<HANDLE>(Handle_);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    Started_ = false;
}
