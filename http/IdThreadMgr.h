// TIdThreadMgr: the one owner of a server's peer threads, with one lock.
//
// Peer threads accept for themselves, several at once: every idle thread waits in accept on a
// binding's listening socket, and the system gives each new connection to one of them, which
// serves it. Nothing is handed from thread to thread, and the lock is taken only to count: after
// an accept, and when a connection ends. When the last thread waiting on a binding takes a
// connection, a new one is started for the binding. A thread whose connection has ended waits in
// accept again when a binding has no waiting thread or fewer than PoolSize threads wait, else it
// ends; a thread whose accept gets no connection within the binding's accept time-out (IdleMs)
// ends unless it is the last one waiting there. Each connection has a thread of its own while it
// is served.
//
// Stopping: StopAccepting makes every thread end instead of serving or waiting again; the server
// then interrupts the bindings, which wakes the threads blocked in accept. InterruptConnections
// wakes every connection being served; WaitServed waits for them to end; JoinIdle joins the
// threads. A thread that ends is joined by the manager, never detached: by the next thread that
// ends or goes to wait in accept, or at the stop.
#pragma once

#include "http/IdLimits.h"
#include "http/IdPeerThread.h"
#include "http/IdSocketHandle.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TIdThreadMgr {
public:
    // Accepts one connection on a binding for a thread: nullptr when the binding was interrupted
    // or no connection came within its accept time-out.
    using TAccept =
        std::function<std::unique_ptr<TIdTCPServerConnection>(TIdSocketHandle&, TIdPeerThread&)>;
    using TServe = std::function<void(TIdPeerThread&)>;
    // Reports a failure to start a thread for a binding.
    using TReport = std::function<void(TIdPeerThread&, const std::exception&)>;

    TIdThreadMgr(TAccept accept, TServe serve, TReport report);
    // Ends and joins every thread; the bindings must have been interrupted and the connections
    // being served must have ended.
    ~TIdThreadMgr();
    TIdThreadMgr(const TIdThreadMgr&) = delete;
    TIdThreadMgr& operator=(const TIdThreadMgr&) = delete;

    // How many threads may wait in accept, all bindings together; a binding keeps one waiting
    // thread even past it (0: every other thread ends with its connection).
    std::size_t PoolSize = IdLimits::kPeerThreadPoolSize;
    // The accept time-out after which a waiting thread may end; the server sets it on the
    // bindings at activation.
    int IdleMs = IdLimits::kPeerIdleMs;
    std::size_t StackSize = IdLimits::kPeerThreadStackSize;

    // Starts one waiting thread for each binding (listening already). Raises when a thread cannot
    // be started; StopAccepting and JoinIdle then end those started.
    void Start(const std::vector<TIdSocketHandle*>& bindings);
    // No thread serves a new connection or waits again; the server interrupts the bindings after
    // this, so that the threads in accept end too.
    void StopAccepting();
    // Wakes every connection being served, so that its thread ends it.
    void InterruptConnections();
    // Waits up to limit until no connection is being served; true when none is.
    bool WaitServed(std::chrono::milliseconds limit);
    // Joins every thread that serves no connection (after StopAccepting they all end).
    void JoinIdle();

    std::size_t ServingCount() const;  // threads serving a connection
    std::size_t AcceptorCount() const; // bindings with a thread waiting in accept
    std::size_t WaitingCount() const;  // threads waiting in accept, all bindings together
    std::size_t ThreadCount() const;   // threads held, ended ones not yet joined included

private:
    enum class TState { psWaiting, psServing, psIdle, psEnded };
    struct TMember {
        std::unique_ptr<TIdPeerThread> Thread;
        TState State = TState::psWaiting;
        std::size_t Source = 0; // the binding it waits on (index into Sources_)
    };
    struct TSource {
        TIdSocketHandle* Binding;
        std::size_t Waiting = 0;
    };

    // The peer thread's steps, for one member: wait in accept until a connection comes (false
    // when the thread is to end instead), and take back the connection that ended.
    bool AwaitConnection(TMember& member);
    void EndServing(TMember& member, bool failed);
    // Lock_ held: counts the member as waiting on a binding for another connection; false when
    // it is to end instead.
    bool WaitAgain(TMember& member);
    // Lock_ held: counts the member out of its binding's waiting threads.
    void StopWaiting(TMember& member);
    void SetEnded(TMember& member); // Lock_ held
    // Lock_ held by guard, which it leaves: the member's thread is to end. A connection it
    // accepted is closed unanswered; the threads that ended before it are joined. False.
    bool EndThread(TMember& member, std::unique_lock<std::mutex>& guard,
                   std::unique_ptr<TIdTCPServerConnection> connection);
    // Lock_ held: starts a new thread waiting on Sources_[source]; on failure nothing is kept and
    // the failure is returned.
    std::exception_ptr StartWaiting(std::size_t source);
    void ReportFailure(TIdPeerThread& thread, const std::exception_ptr& failure);
    // Takes out the members that match and joins them (outside the lock).
    void Join(const std::function<bool(const TMember&)>& which);
    // Joins the threads that have ended and returned.
    void JoinEnded();

    TAccept Accept_;
    TServe Serve_;
    TReport Report_;

    mutable std::mutex Lock_;
    std::condition_variable Served_; // the last connection being served ended
    std::vector<std::unique_ptr<TMember>> Members_;
    std::vector<TSource> Sources_;
    bool Accepting_ = false;
    std::size_t Serving_ = 0;
    std::size_t Waiting_ = 0;
    std::size_t Ended_ = 0; // members ended and not yet joined
};
