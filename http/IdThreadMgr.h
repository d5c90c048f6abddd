// TIdThreadMgr: hands out a peer thread for every connection and takes it back.
//
// The manager owns every thread it created. A thread released from inside itself (the peer
// thread's clean-up) is marked to free itself when it ends; the manager keeps it until then and
// Reap joins and frees it, so no thread is ever detached.
//
// With PoolSize above 0, up to that many threads whose connection has ended wait, stopped, for
// the next one instead of ending (RecycleThread), and GetThread hands them out before it creates
// a thread: a connection then costs a wake-up instead of a thread's creation and end. A waiting
// thread that gets no connection for IdLimits::kPeerIdleMs ends (RetireIdleThread), so an idle
// server keeps no threads. TIdThreadMgrDefault never reuses a thread; TIdThreadMgrPool does.
#pragma once

#include "http/IdLimits.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TIdPeerThread;
class TIdTCPServer;

class TIdThreadMgr {
public:
    using TThreadClass = std::function<std::unique_ptr<TIdPeerThread>(TIdTCPServer*)>;

    TIdThreadMgr() = default;
    // Joins and frees every thread still held.
    virtual ~TIdThreadMgr();
    TIdThreadMgr(const TIdThreadMgr&) = delete;
    TIdThreadMgr& operator=(const TIdThreadMgr&) = delete;

    // What GetThread creates; the server sets it at every activation.
    TThreadClass ThreadClass;
    // How many threads may wait for a connection; 0 creates a thread for every connection.
    std::size_t PoolSize = 0;

    // A waiting thread, else a new one created suspended; recorded in ManagedThreads.
    // Raises EIdThreadClassNotSpecified when ThreadClass is not set.
    virtual TIdPeerThread* GetThread(TIdTCPServer* server);
    // Gives a thread back. From the thread itself: it is terminated and freed by Reap once it has
    // ended. From another thread: terminate, wait and free now.
    virtual void ReleaseThread(TIdPeerThread* thread);
    // Takes a thread that was never started out of the manager and hands it to the caller.
    std::unique_ptr<TIdPeerThread> RemoveThread(TIdPeerThread* thread);
    // From the thread itself, in its clean-up after its connection was freed: keeps it waiting
    // for the next connection when the pool has room (true), else releases it (false).
    bool RecycleThread(TIdPeerThread* thread);
    // From a waiting thread whose wait ran out: true when it was still waiting and is now
    // released to end; false when it was handed out meanwhile (Start follows).
    bool RetireIdleThread(TIdPeerThread* thread);
    // Joins and frees released threads: those that have ended, or all of them with wait, which
    // also ends and frees the waiting ones.
    void Reap(bool wait);

    std::size_t ManagedThreadCount() const;
    std::size_t ReleasedThreadCount() const;
    std::size_t IdleThreadCount() const;

private:
    // Takes the threads out of list (one of the three below), terminates, joins and frees them.
    void EndThreads(std::vector<std::unique_ptr<TIdPeerThread>>& list);

    mutable std::mutex Lock_;
    std::vector<std::unique_ptr<TIdPeerThread>> ManagedThreads_;
    std::vector<std::unique_ptr<TIdPeerThread>> Idle_;
    std::vector<std::unique_ptr<TIdPeerThread>> Released_;
};

class TIdThreadMgrDefault : public TIdThreadMgr {};

class TIdThreadMgrPool : public TIdThreadMgr {
public:
    TIdThreadMgrPool() { PoolSize = IdLimits::kPeerThreadPoolSize; }
};
