#include "http/IdThread.h"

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

void TIdThread::Terminate() {
    std::lock_guard guard(Lock_);
    Stopped_ = true;
    Terminated_ = true;
    Resumed_.notify_all();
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

void TIdThread::RecordException(const char* className, const std::string& message) {
    TerminatingExceptionClass = className;
    TerminatingException = message;
}

bool TIdThread::WaitForStart() {
    std::unique_lock guard(Lock_);
    // Start may have come since the thread saw itself stopped.
    if (Terminated_ || !Stopped_)
        return !Terminated_;
    Suspended_ = true;
    Resumed_.wait(guard, [this] { return !Suspended_ || Terminated_; });
    return !Terminated_;
}

void TIdThread::Execute() {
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
