/*
 * Starts and joins POSIX threads with a caller-chosen stack size, keeping the pthread_t in Handle_
 * and Started_ as the record that a join is still owed.
 */
#include "platform/Threads.h"

#include <algorithm>
#include <limits.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

void TSystemThread::Start(std::function<void()> body, std::size_t stackSize) {
    // A thread still running from an earlier Start is joined before its Body_ is replaced.
    Join();
    Body_ = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Example: stackSize 100000 with 4096-byte pages becomes (100000 + 4095) / 4096 * 4096 =
    // 102400, unless PTHREAD_STACK_MIN is larger.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = std::max(stackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
    pthread_t handle;
    const int rc = pthread_create(&handle, &attr, &TSystemThread::Trampoline, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "pthread_create");
    Handle_ = handle;
    Started_ = true;
}

void TSystemThread::Join() {
    if (!Started_)
        return;
    pthread_join(static_cast<pthread_t>(Handle_), nullptr);
    Started_ = false;
}
