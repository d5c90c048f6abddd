// TIdThreadMgr: hands out a new peer thread for every connection and takes it back.
//
// The manager owns every thread it created. A thread released from inside itself (the peer
// thread's clean-up) is marked to free itself when it ends; the manager keeps it until then and
// Reap joins and frees it, so no thread is ever detached. The default manager never reuses a
// thread.
#pragma once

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

    // A new thread, created suspended and recorded in ManagedThreads.
    // Raises EIdThreadClassNotSpecified when ThreadClass is not set.
    virtual TIdPeerThread* GetThread(TIdTCPServer* server);
    // Gives a thread back. From the thread itself: it is terminated and freed by Reap once it has
    // ended. From another thread: terminate, wait and free now.
    virtual void ReleaseThread(TIdPeerThread* thread);
    // Takes a thread that was never started out of the manager and hands it to the caller.
    std::unique_ptr<TIdPeerThread> RemoveThread(TIdPeerThread* thread);
    // Joins and frees released threads: those that have ended, or all of them with wait.
    void Reap(bool wait);

    std::size_t ManagedThreadCount() const;
    std::size_t ReleasedThreadCount() const;

private:
    mutable std::mutex Lock_;
    std::vector<std::unique_ptr<TIdPeerThread>> ManagedThreads_;
    std::vector<std::unique_ptr<TIdPeerThread>> Released_;
};

class TIdThreadMgrDefault : public TIdThreadMgr {};
