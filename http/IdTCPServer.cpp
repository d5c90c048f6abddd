#include "http/IdTCPServer.h"

#include "http/IdException.h"

#include "platform/ProcessEnd.h"
#include "platform/Sockets.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::string TIdRFCReply::FormattedReply() const {
    std::string out;
    const std::string code = NumericCode > 0 ? std::to_string(NumericCode) : std::string();
    if (Text.empty())
        return code + "\r\n";
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const bool last = i + 1 == Text.size();
        out += code + (code.empty() ? "" : last ? " " : "-") + Text[i] + "\r\n";
    }
    return out;
}

namespace {

// Fires an event that reports a failure; a failing report must not end more than the connection
// or the accept it reports on.
template <class TEvent, class... TArgs> void Report(const TEvent& event, TArgs&&... args) {
    if (!event)
        return;
    try {
        event(std::forward<TArgs>(args)...);
    } catch (...) {
    }
}

} // namespace

TIdSocketHandle& TIdSocketHandles::Add() {
    Items_.push_back(std::make_unique<TIdSocketHandle>());
    Items_.back()->Port = DefaultPort_ ? *DefaultPort_ : 0;
    return *Items_.back();
}

TIdTCPServer::TIdTCPServer(TComponent* owner) : TIdComponent(owner) {}

TIdTCPServer::~TIdTCPServer() {
    StopForGood();
}

// One stop on the way out: after a deactivation that timed out, the threads are not waited for
// again. Peer threads still running then would go on over this server once it is freed, and one
// that never returns would keep the process alive for ever: the process ends with them instead.
void TIdTCPServer::StopForGood() {
    if (!StopTimedOut()) {
        try {
            SetActive(false);
        } catch (...) {
            // Timed out: handled below.
        }
    }
    if (PeerThreadCount() > 0)
        EndProcessNow(0);
}

bool TIdTCPServer::Active() const {
    std::lock_guard guard(ActiveLock_);
    return Active_;
}

bool TIdTCPServer::StopTimedOut() const {
    std::lock_guard guard(ActiveLock_);
    return StopTimedOut_;
}

void TIdTCPServer::SetActive(bool value) {
    if (Active() == value)
        return;
    if (value)
        Activate();
    else
        Deactivate();
}

bool TIdTCPServer::ServeConnection(TIdPeerThread* thread) {
    if (!OnExecute)
        return false;
    OnExecute(thread);
    return true;
}

void TIdTCPServer::Activate() {
    if (Bindings.Empty()) {
        TIdSocketHandle& binding = Bindings.Add();
        binding.IP.clear();
    }
    try {
        std::vector<TIdSocketHandle*> listening;
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            TIdSocketHandle& binding = Bindings[i];
            binding.AllocateSocket();
            if (ReuseSocket == TIdReuseSocket::rsTrue)
                binding.SetReuseAddress(true);
            binding.Bind();
            binding.Listen(ListenQueue);
            if (DeferAcceptSeconds > 0)
                binding.DeferAccept(DeferAcceptSeconds);
            // A peer thread waiting in accept that no connection comes to for this long may end.
            binding.SetAcceptTimeout(ThreadMgr_.IdleMs);
            listening.push_back(&binding);
        }
        ThreadMgr_.StackSize = ThreadStackSize;
        ThreadMgr_.Start(listening);
    } catch (...) {
        // Threads started for the bindings must not go on accepting for an inactive server.
        StopListening();
        throw;
    }
    std::lock_guard guard(ActiveLock_);
    Active_ = true;
}

void TIdTCPServer::StopListening() {
    ThreadMgr_.StopAccepting();
    for (std::size_t i = 0; i < Bindings.Count(); ++i)
        Bindings[i].Interrupt(); // wakes every thread blocked in accept
    ThreadMgr_.JoinIdle();
    for (std::size_t i = 0; i < Bindings.Count(); ++i)
        Bindings[i].CloseSocket();
}

void TIdTCPServer::Deactivate() {
    StopListening();
    ThreadMgr_.InterruptConnections();
    const int polls = TerminateWaitTime / IdLimits::kTerminatePollMs;
    const bool served = ThreadMgr_.WaitServed(
        std::chrono::milliseconds(std::max(polls, 0) * IdLimits::kTerminatePollMs));
    // The threads whose connections ended meanwhile.
    ThreadMgr_.JoinIdle();
    std::lock_guard guard(ActiveLock_);
    StopTimedOut_ = !served;
    if (!served)
        throw EIdTerminateThreadTimeout();
    Active_ = false;
}

std::unique_ptr<TIdTCPServerConnection> TIdTCPServer::AcceptOn(TIdSocketHandle& binding,
                                                               TIdPeerThread& thread) {
    for (;;) {
        try {
            auto handler = Acceptor_.Accept(binding, SendTimeout);
            if (!handler)
                return nullptr;
            auto connection = std::make_unique<TIdTCPServerConnection>(this);
            connection->SetIOHandler(std::move(handler));
            if (MaxConnections <= 0 || PeerThreadCount() < static_cast<std::size_t>(MaxConnections))
                return connection;
            try {
                if (!MaxConnectionReply.Empty())
                    connection->SendText(MaxConnectionReply.FormattedReply());
            } catch (...) {
                // The refused client may be gone already; it gets closed either way.
            }
            // Closed at once: the accepting thread does not wait for a refused client.
            connection->CloseDrainTime = 0;
            connection->Hangup();
        } catch (const std::exception& e) {
            ListenFailed(thread, e);
            // A failing accept (no descriptors left, say) would otherwise spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(IdLimits::kListenErrorBackoffMs));
        }
    }
}

void TIdTCPServer::ListenFailed(TIdPeerThread& thread, const std::exception& e) {
    Report(OnListenException, &thread, e);
}

void TIdTCPServer::ServePeer(TIdPeerThread& thread) {
    TIdTCPServerConnection& connection = *thread.Connection();
    // OnDisconnect follows whatever the serving raised; what ends the thread is raised after it.
    std::exception_ptr failure;
    try {
        connection.IOHandler()->AfterAccept();
        if (!Greeting.Empty())
            connection.SendText(Greeting.FormattedReply());
        if (OnConnect)
            OnConnect(&thread);
        while (connection.IsConnected()) {
            try {
                if (!ServeConnection(&thread))
                    throw EIdNoExecuteSpecified();
            } catch (const EIdSocketError& e) {
                Report(OnException, &thread, e);
                if (e.LastError() == kWsaEconnaborted || e.LastError() == kWsaEconnreset)
                    connection.Hangup();
            } catch (const EIdClosedSocket& e) {
                Report(OnException, &thread, e);
            } catch (const EIdConnClosedGracefully& e) {
                Report(OnException, &thread, e);
            } catch (const std::exception& e) {
                Report(OnException, &thread, e);
                throw;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (OnDisconnect)
        OnDisconnect(&thread);
    if (failure)
        std::rethrow_exception(failure);
}
