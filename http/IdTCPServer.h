// TIdTCPServer: the TCP side of the server component.
//
// Activation binds every item of Bindings, listens, and lets the thread manager start one
// accepting peer thread per binding. Peer threads accept for themselves, several waiting in
// accept on a binding at once (see TIdThreadMgr); each accepted connection is served by the
// thread that accepted it, which calls ServeConnection until the connection ends. Deactivation
// stops the accepting, wakes every connection being served (its socket is shut down, never closed
// under its thread) and waits up to TerminateWaitTime for them; every thread the server started is
// joined, except that a server destroyed with peer threads its stop could not end ends the process
// with them.
#pragma once

#include "http/IdIOHandlerSocket.h"
#include "http/IdLimits.h"
#include "http/IdPeerThread.h"
#include "http/IdSocketHandle.h"
#include "http/IdThreadMgr.h"

#include "platform/Classes.h"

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
    // StopForGood.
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
    // Seconds for which a connection waits to be accepted until its client's first bytes come
    // (where the system can: Linux); 0 accepts every connection at once. For protocols whose
    // client speaks first.
    int DeferAcceptSeconds = 0;
    int MaxConnections = 0; // 0 = no limit
    // Milliseconds after which a send to a client that takes no byte fails (0: never).
    int SendTimeout = IdLimits::kSendTimeoutMs;
    TIdRFCReply MaxConnectionReply;
    TIdRFCReply Greeting;
    int TerminateWaitTime = IdLimits::kDefaultTerminateWaitTime;
    TIdReuseSocket ReuseSocket = TIdReuseSocket::rsOSDependent;
    // Stack size of each peer thread; the request loop and a handler need little.
    std::size_t ThreadStackSize = IdLimits::kPeerThreadStackSize;

    // The owner of the peer threads.
    TIdThreadMgr& ThreadMgr() { return ThreadMgr_; }

    std::function<void(TIdPeerThread*)> OnConnect;
    std::function<void(TIdPeerThread*)> OnDisconnect;
    std::function<void(TIdPeerThread*, const std::exception&)> OnException;
    // A failed accept, or a failure to start the next accepting thread; reported with the thread
    // that was accepting.
    std::function<void(TIdPeerThread*, const std::exception&)> OnListenException;
    // The generic per-connection step; the HTTP layer replaces it by its request loop.
    std::function<void(TIdPeerThread*)> OnExecute;

    // The per-connection step run by each peer thread; true when it handled the connection.
    virtual bool ServeConnection(TIdPeerThread* thread);

    // Peer threads serving a connection.
    std::size_t PeerThreadCount() const { return ThreadMgr_.ServingCount(); }
    // Bindings with a thread accepting on them.
    std::size_t ListenerCount() const { return ThreadMgr_.AcceptorCount(); }

protected:
    virtual void Activate();
    virtual void Deactivate();
    // On the way out: deactivates, unless the last deactivation timed out. When peer threads are
    // still running after that one stop, the process ends here (EndProcessNow, exit code 0): they
    // would run on over the freed server, and waiting could last for ever. A class that adds
    // what its threads use calls it from its own destructor, so that they stop before it goes.
    void StopForGood();

private:
    // The thread manager's steps: accept on a binding (refusing past MaxConnections, reporting
    // and retrying failures; nullptr once the binding is interrupted or after the manager's IdleMs
    // without a connection), serve a connection.
    std::unique_ptr<TIdTCPServerConnection> AcceptOn(TIdSocketHandle& binding,
                                                     TIdPeerThread& thread);
    void ServePeer(TIdPeerThread& thread);
    // Reports a failed accept, or a failure to start the next accepting thread.
    void ListenFailed(TIdPeerThread& thread, const std::exception& e);
    // Stops the accepting threads and closes the listening sockets.
    void StopListening();

    bool Active_ = false;
    bool StopTimedOut_ = false; // the last deactivation timed out; guarded by ActiveLock_
    mutable std::mutex ActiveLock_;

    TIdServerIOHandlerSocket Acceptor_;
    // Last: its threads call into the members above, so it goes (joining them) first.
    TIdThreadMgr ThreadMgr_{
        [this](TIdSocketHandle& binding, TIdPeerThread& thread) {
            return AcceptOn(binding, thread);
        },
        [this](TIdPeerThread& thread) { ServePeer(thread); },
        [this](TIdPeerThread& thread, const std::exception& e) { ListenFailed(thread, e); }};
};
