#include "http/IdThread.h"

#include "http/IdException.h"

#include <chrono>
#include <typeinfo>

TIdThread::TIdThread(bool createSuspended, std::size_t stackSize)
    : Stopped_(createSuspended), StackSize_(stackSize) {}

TIdThread::~TIdThread() {
    Terminate();
    WaitFor();
}

void TIdThread::Start() {
    std::unique_lock guard(Lock_);
    if (!Stopped_)
        return;
    Stopped_ = false;
    Suspended_ = false;
    if (!Launched_) {
        try {
            Thread_.Start([this] { Execute(); }, StackSize_);
        } catch (...) {
            Stopped_ = true;
            Suspended_ = true;
            throw;
        }
        Launched_ = true;
    }
    // Woken after the lock is let go, the thread does not block on it at once. The owner that
    // starts a thread is the one that frees it, so the thread is still there to be woken.
    guard.unlock();
    Resumed_.notify_all();
}

void TIdThread::Stop() {
    std::lock_guard guard(Lock_);
    if (!(Stopped_ || Terminated_ || Suspended_)) {
        Stopped_ = true;
        Terminated_ = true;
    }
}

void TIdThread::Terminate() {
    std::lock_guard guard(Lock_);
    Stopped_ = true;
    Terminated_ = true;
    Resumed_.notify_all();
}

void TIdThread::Recycle() {
    std::lock_guard guard(Lock_);
    Stopped_ = true;
    Terminated_ = false;
}

void TIdThread::TerminateAndWaitFor() {
    if (FreeOnTerminate())
        throw EIdThreadTerminateAndWaitFor();
    Terminate();
    WaitFor();
}

void TIdThread::WaitFor() {
    std::lock_guard join(JoinLock_);
    Thread_.Join();
}

bool TIdThread::Stopped() const {
    std::lock_guard guard(Lock_);
    return Stopped_ || Terminated_ || Suspended_;
}

bool TIdThread::Terminated() const {
    std::lock_guard guard(Lock_);
    return Terminated_;
}

bool TIdThread::Suspended() const {
    std::lock_guard guard(Lock_);
    return Suspended_;
}

void TIdThread::RecordException(const char* className, const std::string& message) {
    TerminatingExceptionClass = className;
    TerminatingException = message;
}

bool TIdThread::IsCurrentThread() const {
    std::lock_guard guard(Lock_);
    return ThreadId_ == std::this_thread::get_id();
}

bool TIdThread::WaitForStart() {
    std::unique_lock guard(Lock_);
    // Start may have come since the thread saw itself stopped.
    if (Terminated_ || !Stopped_)
        return !Terminated_;
    Suspended_ = true;
    const auto started = [this] { return !Suspended_ || Terminated_; };
    for (;;) {
        const int idle = IdleWaitMs();
        if (idle < 0) {
            Resumed_.wait(guard, started);
            break;
        }
        if (Resumed_.wait_for(guard, std::chrono::milliseconds(idle), started))
            break;
        guard.unlock();
        const bool expired = IdleExpired();
        guard.lock();
        if (expired) {
            Terminated_ = true;
            break;
        }
    }
    return !Terminated_;
}

void TIdThread::Execute() {
    {
        std::lock_guard guard(Lock_);
        ThreadId_ = std::this_thread::get_id();
    }
    try {
        BeforeExecute();
        while (!Terminated()) {
            if (Stopped()) {
                DoStopped();
                if (!WaitForStart())
                    break;
            }
            // AfterRun and Cleanup run however the run steps end; the first error wins.
            std::exception_ptr failure;
            try {
                BeforeRun();
                while (!Stopped())
                    Run();
            } catch (...) {
                failure = std::current_exception();
            }
            for (auto step : {&TIdThread::AfterRun, &TIdThread::Cleanup}) {
                RunFailed_ = failure != nullptr;
                try {
                    (this->*step)();
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            if (failure)
                std::rethrow_exception(failure);
        }
        AfterExecute();
    } catch (const std::exception& e) {
        RecordException(typeid(e).name(), e.what());
        try {
            DoException(e);
        } catch (...) {
        }
        Terminate();
    } catch (...) {
        RecordException("unknown", "");
        Terminate();
    }
    Finished_.store(true, std::memory_order_release);
}
