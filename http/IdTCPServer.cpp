#include "http/IdTCPServer.h"

#include "http/IdException.h"

#include "platform/ProcessEnd.h"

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

TIdSocketHandle& TIdSocketHandles::Add() {
    Items_.push_back(std::make_unique<TIdSocketHandle>());
    Items_.back()->Port = DefaultPort_ ? *DefaultPort_ : 0;
    return *Items_.back();
}

TIdTCPServer::TIdTCPServer(TComponent* owner) : TIdComponent(owner) {}

// One stop on the way out: after a deactivation that timed out, the threads are not waited for
// again. Peer threads still running then would go on over this server once it is freed, and one
// that never returns would keep the process alive for ever: the process ends with them instead.
TIdTCPServer::~TIdTCPServer() {
    if (!StopTimedOut()) {
        try {
            SetActive(false);
        } catch (...) {
            // Timed out: handled below.
        }
    }
    if (PeerThreadCount() > 0)
        EndProcessNow(0);
    ImplicitThreadMgr_.reset();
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

void TIdTCPServer::SetThreadMgr(TIdThreadMgr* manager) {
    std::lock_guard guard(ThreadMgrLock_);
    ThreadMgr_ = manager;
}

TIdThreadMgr* TIdTCPServer::ThreadMgr() {
    std::lock_guard guard(ThreadMgrLock_);
    if (ThreadMgr_)
        return ThreadMgr_;
    if (!ImplicitThreadMgr_)
        ImplicitThreadMgr_ = std::make_unique<TIdThreadMgrPool>();
    return ImplicitThreadMgr_.get();
}

void TIdTCPServer::ReleaseImplicitThreadMgr() {
    std::unique_ptr<TIdThreadMgr> implicit;
    {
        std::lock_guard guard(ThreadMgrLock_);
        implicit.swap(ImplicitThreadMgr_);
    }
    implicit.reset(); // joins the threads it still holds
}

bool TIdTCPServer::ServeConnection(TIdPeerThread* thread) {
    if (!OnExecute)
        return false;
    OnExecute(thread);
    return true;
}

std::size_t TIdTCPServer::PeerThreadCount() const {
    std::lock_guard guard(PeerThreadsLock_);
    return PeerThreads_.size();
}

std::size_t TIdTCPServer::ListenerCount() const {
    std::lock_guard guard(ListenersLock_);
    return Listeners_.size();
}

void TIdTCPServer::AddPeerThread(TIdPeerThread* thread) {
    std::lock_guard guard(PeerThreadsLock_);
    PeerThreads_.push_back(thread);
}

void TIdTCPServer::RemovePeerThread(TIdPeerThread* thread) {
    std::lock_guard guard(PeerThreadsLock_);
    ErasePeerThread(thread);
}

void TIdTCPServer::ErasePeerThread(TIdPeerThread* thread) {
    std::erase(PeerThreads_, thread);
    if (PeerThreads_.empty())
        PeerThreadsEmpty_.notify_all();
}

void TIdTCPServer::EndPeerThread(TIdPeerThread* thread, bool mayRecycle) {
    // The connection is taken under the list's lock, so that deactivation never interrupts one
    // being freed; it is freed (its socket closed) outside.
    std::unique_ptr<TIdTCPServerConnection> connection;
    {
        std::lock_guard guard(PeerThreadsLock_);
        connection = thread->TakeConnection();
    }
    connection.reset();
    // Handed back before it leaves PeerThreads, in one step: once that list is empty,
    // deactivation may free an implicit manager, and a recycled thread may be handed out again
    // at once.
    std::lock_guard guard(PeerThreadsLock_);
    TIdThreadMgr* manager = thread->Manager();
    if (mayRecycle && Accepting_)
        manager->RecycleThread(thread);
    else
        manager->ReleaseThread(thread);
    ErasePeerThread(thread);
}

void TIdTCPServer::Activate() {
    if (Bindings.Empty()) {
        TIdSocketHandle& binding = Bindings.Add();
        binding.IP.clear();
    }
    ThreadMgr()->ThreadClass = [](TIdTCPServer* server) {
        return std::make_unique<TIdPeerThread>(server, server->ThreadStackSize);
    };
    try {
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            TIdSocketHandle& binding = Bindings[i];
            binding.AllocateSocket();
            if (ReuseSocket == TIdReuseSocket::rsTrue)
                binding.SetReuseAddress(true);
            binding.Bind();
            binding.Listen(ListenQueue);
            auto listener = std::make_unique<TIdListenerThread>(this, &binding);
            TIdListenerThread* raw = listener.get();
            {
                std::lock_guard guard(ListenersLock_);
                Listeners_.push_back(std::move(listener));
            }
            raw->Start();
        }
    } catch (...) {
        // Listeners started for earlier bindings must not go on accepting for an inactive server.
        StopListeners();
        for (std::size_t i = 0; i < Bindings.Count(); ++i)
            Bindings[i].CloseSocket();
        throw;
    }
    {
        std::lock_guard guard(PeerThreadsLock_);
        Accepting_ = true;
    }
    std::lock_guard guard(ActiveLock_);
    Active_ = true;
}

void TIdTCPServer::StopListeners() {
    std::lock_guard guard(ListenersLock_);
    for (auto& listener : Listeners_) {
        listener->Terminate();
        listener->Binding()->Interrupt();
        listener->WaitFor();
        listener->Binding()->CloseSocket();
    }
    Listeners_.clear();
}

void TIdTCPServer::Deactivate() {
    StopListeners();
    {
        std::lock_guard guard(PeerThreadsLock_);
        Accepting_ = false; // connections that end from now on end their threads too
        for (TIdPeerThread* thread : PeerThreads_)
            if (thread->Connection())
                thread->Connection()->Interrupt();
    }
    const int polls = TerminateWaitTime / IdLimits::kTerminatePollMs;
    bool empty;
    {
        std::unique_lock guard(PeerThreadsLock_);
        empty = PeerThreadsEmpty_.wait_for(
            guard, std::chrono::milliseconds(std::max(polls, 0) * IdLimits::kTerminatePollMs),
            [this] { return PeerThreads_.empty(); });
    }
    bool implicit;
    {
        std::lock_guard guard(ThreadMgrLock_);
        implicit = ThreadMgr_ == nullptr;
    }
    if (implicit && empty)
        ReleaseImplicitThreadMgr();
    else if (empty)
        ThreadMgr()->Reap(true);
    std::lock_guard guard(ActiveLock_);
    StopTimedOut_ = !empty;
    if (!empty)
        throw EIdTerminateThreadTimeout();
    Active_ = false;
}

void TIdTCPServer::ListenerStep(TIdListenerThread* listener) {
    TIdThreadMgr* manager = ThreadMgr();
    TIdPeerThread* thread = nullptr;
    bool added = false;
    try {
        auto connection = std::make_unique<TIdTCPServerConnection>(this);
        auto handler = Acceptor_.Accept(*listener->Binding(), SendTimeout, [manager, listener] {
            manager->Reap(false); // joins peer threads that have ended since the last poll
            return listener->Stopped();
        });
        if (!handler) {
            listener->Stop();
            return;
        }
        thread = manager->GetThread(this);
        thread->SetConnection(std::move(connection));
        thread->Connection()->SetIOHandler(std::move(handler));
        bool refuse;
        {
            std::lock_guard guard(PeerThreadsLock_);
            refuse = MaxConnections > 0 &&
                     PeerThreads_.size() >= static_cast<std::size_t>(MaxConnections);
            if (!refuse) {
                PeerThreads_.push_back(thread);
                added = true;
            }
        }
        if (refuse) {
            auto refused = manager->RemoveThread(thread);
            thread = nullptr;
            try {
                if (!MaxConnectionReply.Empty())
                    refused->Connection()->SendText(MaxConnectionReply.FormattedReply());
            } catch (...) {
                // The refused client may be gone already; it gets closed either way.
            }
            // Closed at once: the listener does not wait for a refused client.
            refused->Connection()->CloseDrainTime = 0;
            refused->Connection()->Hangup();
            return;
        }
        thread->Start();
    } catch (const std::exception& e) {
        if (thread) {
            if (added)
                RemovePeerThread(thread);
            manager->RemoveThread(thread);
        }
        if (OnListenException) {
            try {
                OnListenException(listener, e);
            } catch (...) {
            }
        }
        // A failing accept (no descriptors left, say) would otherwise spin on a readable socket.
        std::this_thread::sleep_for(std::chrono::milliseconds(IdLimits::kListenErrorBackoffMs));
    }
}
