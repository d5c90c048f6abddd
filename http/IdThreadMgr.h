// TIdThreadMgr: the one owner of a server's peer threads, with one lock.
//
// Peer threads accept for themselves. For each listening binding one thread at a time is its
// acceptor, blocked in accept; when it gets a connection it hands the binding on (to a waiting
// thread, or to a new one) and serves the connection itself, so a connection costs no hand-off
// between threads. A thread whose connection has ended takes a binding that has no acceptor,
// else waits for one (up to PoolSize threads wait; a waiting thread that is not needed for
// IdLimits::kPeerIdleMs ends), else ends. Each connection has a thread of its own while it is
// served.
//
// Stopping: StopAccepting ends the waits and, with the bindings interrupted by the server, the
// accepts; InterruptConnections wakes every connection being served; WaitServed waits for them to
// end; JoinIdle/JoinAll join the threads. A thread that ends is joined by the manager (when
// another thread next goes to wait, or at the stop), never detached.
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
    // Accepts one connection on a binding for a thread: nullptr once the binding was interrupted.
    using TAccept =
        std::function<std::unique_ptr<TIdTCPServerConnection>(TIdSocketHandle&, TIdPeerThread&)>;
    using TServe = std::function<void(TIdPeerThread&)>;
    // Reports a failure to start the next acceptor of a binding.
    using TReport = std::function<void(TIdPeerThread&, const std::exception&)>;

    TIdThreadMgr(TAccept accept, TServe serve, TReport report);
    // Ends and joins every thread; the connections being served must have ended.
    ~TIdThreadMgr();
    TIdThreadMgr(const TIdThreadMgr&) = delete;
    TIdThreadMgr& operator=(const TIdThreadMgr&) = delete;

    // How many threads may wait for a binding; 0 ends each thread with its connection.
    std::size_t PoolSize = IdLimits::kPeerThreadPoolSize;
    std::size_t StackSize = IdLimits::kPeerThreadStackSize;

    // Starts one acceptor for each binding (listening already). Raises when a thread cannot be
    // started; StopAccepting and JoinIdle then end those started.
    void Start(const std::vector<TIdSocketHandle*>& bindings);
    // No thread accepts or waits any more; the server interrupts the bindings after this.
    void StopAccepting();
    // Wakes every connection being served, so that its thread ends it.
    void InterruptConnections();
    // Waits up to limit until no connection is being served; true when none is.
    bool WaitServed(std::chrono::milliseconds limit);
    // Joins every thread that serves no connection (after StopAccepting they all end).
    void JoinIdle();

    std::size_t ServingCount() const;  // threads serving a connection
    std::size_t AcceptorCount() const; // bindings that have an acceptor
    std::size_t WaitingCount() const;  // threads waiting for a binding
    std::size_t ThreadCount() const;   // threads held, ended ones not yet joined included

private:
    enum class TState { psIdle, psServing, psEnded };
    struct TMember {
        std::unique_ptr<TIdPeerThread> Thread;
        TState State = TState::psIdle;
    };
    struct TSource {
        TIdSocketHandle* Binding;
        TIdPeerThread* Acceptor = nullptr;
    };

    bool NextConnection(TIdPeerThread& thread);
    void ConnectionEnded(TIdPeerThread& thread, bool failed);
    // Lock_ held: a new thread made the acceptor of source (started by the caller).
    TIdPeerThread* NewAcceptor(TSource& source);
    // Lock_ held: starts a thread made by NewAcceptor; on failure it is dropped (never launched)
    // and the failure returned.
    std::exception_ptr StartAcceptor(TIdPeerThread* thread);
    void ReportFailure(TIdPeerThread& thread, const std::exception_ptr& failure);
    TMember* Find(const TIdPeerThread& thread);               // Lock_ held
    void SetState(const TIdPeerThread& thread, TState state); // Lock_ held
    // Takes out the members that match and joins them (outside the lock).
    void Join(const std::function<bool(const TMember&)>& which);

    TAccept Accept_;
    TServe Serve_;
    TReport Report_;
    TIdPeerSteps Steps_;

    mutable std::mutex Lock_;
    std::condition_variable Vacant_; // a binding lost its acceptor, or accepting stopped
    std::condition_variable Served_; // the last connection being served ended
    std::vector<TMember> Members_;
    std::vector<TSource> Sources_;
    bool Accepting_ = false;
    std::size_t Serving_ = 0;
    std::size_t Waiting_ = 0;
};
