// TIdTCPServer: the TCP side of the server component.
//
// Activation binds every item of Bindings, listens, and starts one listener thread per binding.
// Each accepted connection gets a TIdPeerThread of its own, which calls ServeConnection until the
// connection ends. Deactivation stops the listeners, wakes every peer connection (its socket is
// shut down, never closed under its thread) and waits up to TerminateWaitTime for the peer
// threads; every thread the server started is joined, except that a server destroyed with peer
// threads its stop could not end ends the process with them.
#pragma once

#include "http/IdIOHandlerSocket.h"
#include "http/IdLimits.h"
#include "http/IdServerThreads.h"
#include "http/IdSocketHandle.h"
#include "http/IdThreadMgr.h"

#include "platform/Classes.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TIdBaseComponent : public TComponent {
public:
    using TComponent::TComponent;
};

class TIdComponent : public TIdBaseComponent {
public:
    using TIdBaseComponent::TIdBaseComponent;
};

// A reply with a numeric code and text lines, written as "code text" lines.
struct TIdRFCReply {
    int NumericCode = 0;
    std::vector<std::string> Text;
    bool Empty() const { return NumericCode <= 0 && Text.empty(); }
    std::string FormattedReply() const;
};

enum class TIdReuseSocket { rsOSDependent, rsTrue, rsFalse };

// The server's bindings. An item added without a port takes the collection's default port.
class TIdSocketHandles {
public:
    explicit TIdSocketHandles(const int* defaultPort) : DefaultPort_(defaultPort) {}
    TIdSocketHandle& Add();
    std::size_t Count() const { return Items_.size(); }
    bool Empty() const { return Items_.empty(); }
    TIdSocketHandle& operator[](std::size_t index) { return *Items_.at(index); }
    const TIdSocketHandle& operator[](std::size_t index) const { return *Items_.at(index); }
    void Clear() { Items_.clear(); }

private:
    const int* DefaultPort_;
    std::vector<std::unique_ptr<TIdSocketHandle>> Items_;
};

class TIdTCPServer : public TIdComponent {
public:
    explicit TIdTCPServer(TComponent* owner = nullptr);
    // Deactivates, unless the last deactivation timed out. When peer threads are still running
    // after that one stop, the process ends here (EndProcessNow, exit code 0): they would run on
    // over the freed server, and waiting could last for ever.
    ~TIdTCPServer() override;

    bool Active() const;
    // true activates, false deactivates; setting the current value does nothing. Activation
    // errors propagate and leave the server inactive; a deactivation that times out raises
    // EIdTerminateThreadTimeout and leaves Active true.
    void SetActive(bool value);
    // True when the last deactivation timed out (and none has succeeded since).
    bool StopTimedOut() const;

    TIdSocketHandles Bindings{&DefaultPort};
    int DefaultPort = 0;
    int ListenQueue = IdLimits::kDefaultListenQueue;
    int MaxConnections = 0; // 0 = no limit
    // Milliseconds after which a send to a client that takes no byte fails (0: never).
    int SendTimeout = IdLimits::kSendTimeoutMs;
    TIdRFCReply MaxConnectionReply;
    TIdRFCReply Greeting;
    int TerminateWaitTime = IdLimits::kDefaultTerminateWaitTime;
    TIdReuseSocket ReuseSocket = TIdReuseSocket::rsOSDependent;
    // Stack size of each peer thread; the request loop and a handler need little.
    std::size_t ThreadStackSize = IdLimits::kPeerThreadStackSize;

    // An external thread manager (not owned); without one an implicit TIdThreadMgrPool is
    // created on first need and owned, which keeps ended peer threads ready for the next
    // connection.
    void SetThreadMgr(TIdThreadMgr* manager);
    TIdThreadMgr* ThreadMgr();

    std::function<void(TIdPeerThread*)> OnConnect;
    std::function<void(TIdPeerThread*)> OnDisconnect;
    std::function<void(TIdPeerThread*, const std::exception&)> OnException;
    std::function<void(TIdListenerThread*, const std::exception&)> OnListenException;
    // The generic per-connection step; the HTTP layer replaces it by its request loop.
    std::function<void(TIdPeerThread*)> OnExecute;

    // The per-connection step run by each peer thread; true when it handled the connection.
    virtual bool ServeConnection(TIdPeerThread* thread);

    std::size_t PeerThreadCount() const;
    std::size_t ListenerCount() const;

protected:
    virtual void Activate();
    virtual void Deactivate();

private:
    friend class TIdPeerThread;
    friend class TIdListenerThread;

    void ListenerStep(TIdListenerThread* listener);
    void AddPeerThread(TIdPeerThread* thread);
    // The clean-up of a peer thread, on the thread: frees its connection, hands the thread back
    // to its manager (to wait for the next connection when mayRecycle and the server still
    // accepts) and takes it out of PeerThreads.
    void EndPeerThread(TIdPeerThread* thread, bool mayRecycle);
    void RemovePeerThread(TIdPeerThread* thread);
    void ErasePeerThread(TIdPeerThread* thread); // PeerThreadsLock_ held
    void StopListeners();
    void ReleaseImplicitThreadMgr();

    bool Active_ = false;
    bool StopTimedOut_ = false; // the last deactivation timed out; guarded by ActiveLock_
    mutable std::mutex ActiveLock_;

    mutable std::mutex PeerThreadsLock_;
    std::condition_variable PeerThreadsEmpty_;
    std::vector<TIdPeerThread*> PeerThreads_;
    bool Accepting_ = false; // between activation and deactivation; guarded as PeerThreads_

    mutable std::mutex ListenersLock_;
    std::vector<std::unique_ptr<TIdListenerThread>> Listeners_;

    std::mutex ThreadMgrLock_;
    TIdThreadMgr* ThreadMgr_ = nullptr;
    std::unique_ptr<TIdThreadMgr> ImplicitThreadMgr_;
    TIdServerIOHandlerSocket Acceptor_;
};
