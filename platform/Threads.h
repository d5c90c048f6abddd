// An operating-system thread with an explicit stack size.
//
// std::thread gives every thread the system default stack (8 MiB on Linux); a server that starts
// one thread per connection pays for that on every connection. TSystemThread takes the stack size
// from its caller. It is never detached: the destructor joins a thread that is still joinable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class TSystemThread {
public:
    TSystemThread() = default;
    ~TSystemThread() { Join(); }
    TSystemThread(const TSystemThread&) = delete;
    TSystemThread& operator=(const TSystemThread&) = delete;

    // Starts body on a new thread with the given stack size in bytes (rounded up to what the
    // system accepts). Raises std::system_error when the thread cannot be created.
    void Start(std::function<void()> body, std::size_t stackSize);
    // Waits for the thread to end; does nothing when none was started or it was joined already.
    void Join();
    bool Joinable() const { return Started_; }

private:
    // The new thread's entry: runs the body of the TSystemThread given.
    static void* Trampoline(void* self) {
        static_cast<TSystemThread*>(self)->Body_();
        return nullptr;
    }

    std::function<void()> Body_;
    std::uintptr_t Handle_ = 0; // pthread_t, or the Windows thread handle
    bool Started_ = false;
};
