// TIdThread: the base of the server's peer threads.
//
// A thread is created suspended; Start launches it (on a TSystemThread with the stack size given
// to the constructor). Its body runs BeforeExecute, then while not terminated: BeforeRun, Run
// again and again while not stopped, AfterRun and Cleanup (these two always, even when Run
// raised), then AfterExecute. An exception that escapes is recorded, reported through
// DoException and ends the thread. Terminate only asks; WaitFor joins.
// Nothing is ever detached: the thread manager joins every thread it started.
//
// A stopped thread that is not terminated waits until Start lets it run again.
#pragma once

#include "http/IdLimits.h"
#include "platform/Threads.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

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
    // Sets the stopped flag and asks the thread to end.
    void Terminate();
    // Waits until the thread body has returned (joins it).
    void WaitFor();

    bool Stopped() const;
    bool Terminated() const;
    // True once the body has returned; joining is then immediate.
    bool Finished() const { return Finished_.load(std::memory_order_acquire); }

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
    std::atomic<bool> Finished_{false};
    std::size_t StackSize_;
    TSystemThread Thread_;
    std::mutex JoinLock_;
};
