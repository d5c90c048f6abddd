#include "http/IdThreadMgr.h"

#include <algorithm>

TIdThreadMgr::TIdThreadMgr(TAccept accept, TServe serve, TReport report)
    : Accept_(std::move(accept)), Serve_(std::move(serve)), Report_(std::move(report)) {
    Steps_.NextConnection = [this](TIdPeerThread& thread) { return NextConnection(thread); };
    Steps_.Serve = [this](TIdPeerThread& thread) { Serve_(thread); };
    Steps_.ConnectionEnded = [this](TIdPeerThread& thread, bool failed) {
        ConnectionEnded(thread, failed);
    };
}

TIdThreadMgr::~TIdThreadMgr() {
    StopAccepting();
    Join([](const TMember&) { return true; });
}

TIdThreadMgr::TMember* TIdThreadMgr::Find(const TIdPeerThread& thread) {
    for (TMember& member : Members_)
        if (member.Thread.get() == &thread)
            return &member;
    return nullptr; // already taken out by a stop
}

void TIdThreadMgr::SetState(const TIdPeerThread& thread, TState state) {
    if (TMember* member = Find(thread))
        member->State = state;
}

void TIdThreadMgr::Join(const std::function<bool(const TMember&)>& which) {
    std::vector<std::unique_ptr<TIdPeerThread>> taken;
    {
        std::lock_guard guard(Lock_);
        const auto split = std::stable_partition(Members_.begin(), Members_.end(),
                                                 [&](const TMember& m) { return !which(m); });
        for (auto at = split; at != Members_.end(); ++at)
            taken.push_back(std::move(at->Thread));
        Members_.erase(split, Members_.end());
    }
    for (auto& thread : taken) {
        thread->Terminate();
        thread->WaitFor();
    }
}

TIdPeerThread* TIdThreadMgr::NewAcceptor(TSource& source) {
    Members_.push_back({std::make_unique<TIdPeerThread>(Steps_, StackSize), TState::psIdle});
    source.Acceptor = Members_.back().Thread.get();
    return source.Acceptor;
}

std::exception_ptr TIdThreadMgr::StartAcceptor(TIdPeerThread* thread) {
    try {
        thread->Start();
        return nullptr;
    } catch (...) {
        // The binding waits for the next thread that comes back from a connection.
        for (TSource& source : Sources_)
            if (source.Acceptor == thread)
                source.Acceptor = nullptr;
        std::erase_if(Members_, [&](const TMember& m) { return m.Thread.get() == thread; });
        return std::current_exception();
    }
}

void TIdThreadMgr::Start(const std::vector<TIdSocketHandle*>& bindings) {
    std::lock_guard guard(Lock_);
    Accepting_ = true;
    Sources_.clear();
    for (TIdSocketHandle* binding : bindings)
        Sources_.push_back({binding});
    for (TSource& source : Sources_)
        if (std::exception_ptr failed = StartAcceptor(NewAcceptor(source)))
            std::rethrow_exception(failed);
}

void TIdThreadMgr::ReportFailure(TIdPeerThread& thread, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Report_(thread, e);
    } catch (...) {
        // Thread starts fail with standard exceptions only.
    }
}

void TIdThreadMgr::StopAccepting() {
    std::lock_guard guard(Lock_);
    Accepting_ = false;
    Vacant_.notify_all();
}

void TIdThreadMgr::InterruptConnections() {
    std::lock_guard guard(Lock_);
    for (const TMember& member : Members_)
        if (member.State == TState::psServing && member.Thread->Connection())
            member.Thread->Connection()->Interrupt();
}

bool TIdThreadMgr::WaitServed(std::chrono::milliseconds limit) {
    std::unique_lock guard(Lock_);
    return Served_.wait_for(guard, limit, [this] { return Serving_ == 0; });
}

void TIdThreadMgr::JoinIdle() {
    Join([](const TMember& m) { return m.State != TState::psServing; });
}

bool TIdThreadMgr::NextConnection(TIdPeerThread& thread) {
    std::unique_lock guard(Lock_);
    bool reaped = false;
    for (;;) {
        if (!Accepting_) {
            for (TSource& source : Sources_)
                if (source.Acceptor == &thread)
                    source.Acceptor = nullptr;
            SetState(thread, TState::psEnded);
            return false;
        }
        // The binding it was made the acceptor of, else one that has none.
        TSource* source = nullptr;
        for (TSource& s : Sources_)
            if (s.Acceptor == &thread)
                source = &s;
        for (TSource& s : Sources_)
            if (!source && !s.Acceptor) {
                source = &s;
                s.Acceptor = &thread;
            }
        if (source) {
            TIdSocketHandle* binding = source->Binding;
            guard.unlock();
            auto connection = Accept_(*binding, thread);
            guard.lock();
            source = nullptr;
            std::size_t vacant = 0;
            for (TSource& s : Sources_) {
                if (s.Binding == binding && s.Acceptor == &thread) {
                    s.Acceptor = nullptr;
                    source = &s;
                } else if (!s.Acceptor) {
                    ++vacant;
                }
            }
            if (!connection || !Accepting_) {
                SetState(thread, TState::psEnded);
                Vacant_.notify_one();
                guard.unlock();
                connection.reset(); // accepted as the server stopped: closed unanswered
                return false;
            }
            // Set under the lock, so that a stop from now on interrupts it.
            thread.SetConnection(std::move(connection));
            SetState(thread, TState::psServing);
            ++Serving_;
            // Started under the lock, so that a stop never joins a thread not yet launched.
            std::exception_ptr failed;
            const bool wakeWaiting = source && Waiting_ > vacant;
            if (source && !wakeWaiting)
                failed = StartAcceptor(NewAcceptor(*source));
            guard.unlock();
            // Woken after the lock is left, so that the next acceptor does not wake into it.
            if (wakeWaiting)
                Vacant_.notify_one();
            if (failed)
                ReportFailure(thread, failed);
            return true;
        }
        // Every binding has its acceptor: wait for a turn, unless enough threads wait already.
        if (Waiting_ >= PoolSize) {
            SetState(thread, TState::psEnded);
            return false;
        }
        if (!reaped) {
            // Threads that ended are joined here, away from any connection's way.
            guard.unlock();
            Join([](const TMember& m) {
                return m.State == TState::psEnded && m.Thread->Finished();
            });
            guard.lock();
            reaped = true;
            continue;
        }
        ++Waiting_;
        const bool turn =
            Vacant_.wait_for(guard, std::chrono::milliseconds(IdLimits::kPeerIdleMs), [this] {
                return !Accepting_ || std::any_of(Sources_.begin(), Sources_.end(),
                                                  [](const TSource& s) { return !s.Acceptor; });
            });
        --Waiting_;
        if (!turn) {
            SetState(thread, TState::psEnded);
            return false;
        }
    }
}

void TIdThreadMgr::ConnectionEnded(TIdPeerThread& thread, bool failed) {
    std::unique_ptr<TIdTCPServerConnection> connection;
    {
        // Taken under the lock, so that a stop never interrupts a connection being freed.
        std::lock_guard guard(Lock_);
        connection = thread.TakeConnection();
        SetState(thread, failed ? TState::psEnded : TState::psIdle);
        if (--Serving_ == 0)
            Served_.notify_all();
    }
    connection.reset();
}

std::size_t TIdThreadMgr::ServingCount() const {
    std::lock_guard guard(Lock_);
    return Serving_;
}

std::size_t TIdThreadMgr::AcceptorCount() const {
    std::lock_guard guard(Lock_);
    return static_cast<std::size_t>(std::count_if(Sources_.begin(), Sources_.end(),
                                                  [](const TSource& s) { return s.Acceptor; }));
}

std::size_t TIdThreadMgr::WaitingCount() const {
    std::lock_guard guard(Lock_);
    return Waiting_;
}

std::size_t TIdThreadMgr::ThreadCount() const {
    std::lock_guard guard(Lock_);
    return Members_.size();
}
