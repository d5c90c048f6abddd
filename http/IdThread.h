// TIdThread: the base of the server's listener and peer threads.
//
// A thread is created suspended; Start launches it (on a TSystemThread with the stack size given
// to the constructor). Its body runs BeforeExecute, then while not terminated: BeforeRun, Run
// again and again while not stopped, AfterRun and Cleanup (these two always, even when Run
// raised), then AfterExecute. An exception that escapes is recorded, reported through
// DoException (OnException) and ends the thread. Stop and Terminate only ask; WaitFor joins.
// Nothing is ever detached: the owner (or the thread manager) joins every thread it started.
//
// A stopped thread that is not terminated waits until Start lets it run again, which is how a
// thread manager keeps peer threads ready for the next connection (Recycle); such a waiting
// thread asks IdleExpired every IdleWaitMs() whether it should end instead.
#pragma once

#include "http/IdLimits.h"
#include "platform/Threads.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TIdThread {
public:
    explicit TIdThread(bool createSuspended = true,
                       std::size_t stackSize = IdLimits::kPeerThreadStackSize);
    // Terminates and joins a thread that still runs. Never called on the thread itself.
    virtual ~TIdThread();
    TIdThread(const TIdThread&) = delete;
    TIdThread& operator=(const TIdThread&) = delete;

    // Clears the stopped flag and lets the thread run (launching it the first time).
    void Start();
    // Terminates the thread unless it is stopped already.
    void Stop();
    // Sets the stopped flag and asks the thread to end.
    void Terminate();
    // Terminate, then wait for the end; refused for a thread released to free itself.
    void TerminateAndWaitFor();
    // Waits until the thread body has returned (joins it).
    void WaitFor();

    bool Stopped() const;
    bool Terminated() const;
    bool Suspended() const;
    // True once the body has returned; joining is then immediate.
    bool Finished() const { return Finished_.load(std::memory_order_acquire); }
    // True when called on this thread itself.
    bool IsCurrentThread() const;
    bool FreeOnTerminate() const { return FreeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool value) { FreeOnTerminate_ = value; }

    // From the thread itself, during Cleanup: the thread does not end but waits, stopped, for
    // the next Start.
    void Recycle();

    // The class and message of the exception that ended the thread, if any.
    std::string TerminatingExceptionClass;
    std::string TerminatingException;

protected:
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    virtual void BeforeRun() {}
    virtual void AfterRun() {}
    virtual void Cleanup() {}
    virtual void Run() = 0;
    virtual void DoException(const std::exception& e) {}
    virtual void DoStopped() {}
    // How long a stopped thread waits for Start before asking IdleExpired (< 0: no limit).
    virtual int IdleWaitMs() const { return -1; }
    // Asked after an idle wait without Start: true ends the thread.
    virtual bool IdleExpired() { return false; }
    // During Cleanup: whether the run steps or AfterRun raised.
    bool RunFailed() const { return RunFailed_; }

private:
    void Execute();
    // Waits, stopped, until Start or Terminate; false when the thread is to end.
    bool WaitForStart();
    void RecordException(const char* className, const std::string& message);

    mutable std::mutex Lock_;
    std::condition_variable Resumed_;
    bool Stopped_;
    bool Terminated_ = false;
    bool Suspended_ = true;
    bool Launched_ = false;
    bool RunFailed_ = false; // used by the thread itself only
    std::atomic<bool> Finished_{false};
    std::atomic<bool> FreeOnTerminate_{false};
    std::thread::id ThreadId_;
    std::size_t StackSize_;
    TSystemThread Thread_;
    std::mutex JoinLock_;
};
