#include "http/IdThreadMgr.h"

#include <algorithm>

TIdThreadMgr::TIdThreadMgr(TAccept accept, TServe serve, TReport report)
    : Accept_(std::move(accept)), Serve_(std::move(serve)), Report_(std::move(report)) {}

TIdThreadMgr::~TIdThreadMgr() {
    StopAccepting();
    Join([](const TMember&) { return true; });
}

void TIdThreadMgr::Join(const std::function<bool(const TMember&)>& which) {
    std::vector<std::unique_ptr<TMember>> taken;
    {
        std::lock_guard guard(Lock_);
        const auto split =
            std::stable_partition(Members_.begin(), Members_.end(),
                                  [&](const std::unique_ptr<TMember>& m) { return !which(*m); });
        for (auto at = split; at != Members_.end(); ++at) {
            if ((*at)->State == TState::psEnded)
                --Ended_;
            taken.push_back(std::move(*at));
        }
        Members_.erase(split, Members_.end());
    }
    // A thread taken out while it still runs keeps its member until it is joined here.
    for (auto& member : taken) {
        member->Thread->Terminate();
        member->Thread->WaitFor();
        // Terminated before it ran, it was never counted out of its binding's waiting threads.
        std::lock_guard guard(Lock_);
        if (member->State == TState::psWaiting)
            StopWaiting(*member);
    }
}

void TIdThreadMgr::JoinEnded() {
    Join([](const TMember& m) { return m.State == TState::psEnded && m.Thread->Finished(); });
}

void TIdThreadMgr::SetEnded(TMember& member) {
    if (member.State == TState::psEnded)
        return;
    const bool held =
        std::any_of(Members_.begin(), Members_.end(),
                    [&](const std::unique_ptr<TMember>& m) { return m.get() == &member; });
    member.State = TState::psEnded;
    if (held)
        ++Ended_; // not when a stop has taken it out already
}

std::exception_ptr TIdThreadMgr::StartWaiting(std::size_t source) {
    try {
        auto member = std::make_unique<TMember>();
        member->Source = source;
        TMember& added = *member;
        added.Thread = std::make_unique<TIdPeerThread>(
            TIdPeerSteps{[this, &added] { return AwaitConnection(added); },
                         [this](TIdPeerThread& thread) { Serve_(thread); },
                         [this, &added](bool failed) { EndServing(added, failed); }},
            StackSize);
        // Held before it runs, so that nothing can fail between its start and its counting.
        Members_.push_back(std::move(member));
        try {
            added.Thread->Start();
        } catch (...) {
            Members_.pop_back(); // never launched
            throw;
        }
        ++Sources_[source].Waiting;
        ++Waiting_;
        return nullptr;
    } catch (...) {
        // The binding waits for the next thread that comes back from a connection.
        return std::current_exception();
    }
}

void TIdThreadMgr::Start(const std::vector<TIdSocketHandle*>& bindings) {
    std::lock_guard guard(Lock_);
    Accepting_ = true;
    Sources_.clear();
    for (TIdSocketHandle* binding : bindings)
        Sources_.push_back({binding});
    for (std::size_t source = 0; source < Sources_.size(); ++source)
        if (std::exception_ptr failed = StartWaiting(source))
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
}

void TIdThreadMgr::InterruptConnections() {
    std::lock_guard guard(Lock_);
    for (const auto& member : Members_)
        if (member->State == TState::psServing && member->Thread->Connection())
            member->Thread->Connection()->Interrupt();
}

bool TIdThreadMgr::WaitServed(std::chrono::milliseconds limit) {
    std::unique_lock guard(Lock_);
    return Served_.wait_for(guard, limit, [this] { return Serving_ == 0; });
}

void TIdThreadMgr::JoinIdle() {
    Join([](const TMember& m) { return m.State != TState::psServing; });
}

bool TIdThreadMgr::WaitAgain(TMember& member) {
    if (!Accepting_)
        return false;
    // A binding without a waiting thread first (its new thread may have failed to start), else
    // the thread's own binding while the pool has room.
    const auto vacant = std::find_if(Sources_.begin(), Sources_.end(),
                                     [](const TSource& s) { return s.Waiting == 0; });
    if (vacant != Sources_.end())
        member.Source = static_cast<std::size_t>(vacant - Sources_.begin());
    else if (Waiting_ >= PoolSize)
        return false;
    member.State = TState::psWaiting;
    ++Sources_[member.Source].Waiting;
    ++Waiting_;
    return true;
}

void TIdThreadMgr::StopWaiting(TMember& member) {
    --Sources_[member.Source].Waiting;
    --Waiting_;
    member.State = TState::psIdle;
}

bool TIdThreadMgr::EndThread(TMember& member, std::unique_lock<std::mutex>& guard,
                             std::unique_ptr<TIdTCPServerConnection> connection) {
    SetEnded(member);
    const bool reap = Ended_ > 1; // others than itself
    guard.unlock();
    connection.reset(); // accepted as the server stopped: closed unanswered
    // The threads that ended before it, so that at most the last one waits to be joined.
    if (reap)
        JoinEnded();
    return false;
}

bool TIdThreadMgr::AwaitConnection(TMember& member) {
    TIdPeerThread& thread = *member.Thread;
    std::unique_lock guard(Lock_);
    if (member.State != TState::psWaiting && !WaitAgain(member))
        return EndThread(member, guard, nullptr);
    for (;;) {
        TIdSocketHandle& binding = *Sources_[member.Source].Binding;
        const bool reap = Ended_ > 0;
        guard.unlock();
        // Threads that ended are joined here, away from any connection's way.
        if (reap)
            JoinEnded();
        // Several threads may wait here at once; the system gives each connection to one.
        auto connection = Accept_(binding, thread);
        guard.lock();
        StopWaiting(member);
        if (connection && Accepting_) {
            // Set under the lock, so that a stop from now on interrupts it.
            thread.SetConnection(std::move(connection));
            member.State = TState::psServing;
            ++Serving_;
            // The binding keeps a waiting thread. Started under the lock, so that a stop never
            // joins a thread not yet launched.
            std::exception_ptr failed;
            if (Sources_[member.Source].Waiting == 0)
                failed = StartWaiting(member.Source);
            guard.unlock();
            if (failed)
                ReportFailure(thread, failed);
            return true;
        }
        // The server stops (a connection accepted meanwhile is closed unanswered), or no
        // connection came within the accept time-out and other threads wait on the binding.
        if (!Accepting_ || Sources_[member.Source].Waiting > 0)
            return EndThread(member, guard, std::move(connection));
        // The last thread waiting on its binding waits on.
        member.State = TState::psWaiting;
        ++Sources_[member.Source].Waiting;
        ++Waiting_;
    }
}

void TIdThreadMgr::EndServing(TMember& member, bool failed) {
    std::unique_ptr<TIdTCPServerConnection> connection;
    {
        // Taken under the lock, so that a stop never interrupts a connection being freed.
        std::lock_guard guard(Lock_);
        connection = member.Thread->TakeConnection();
        // A thread whose connection failed is not trusted with another one.
        if (failed)
            SetEnded(member);
        else
            member.State = TState::psIdle;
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
                                                  [](const TSource& s) { return s.Waiting > 0; }));
}

std::size_t TIdThreadMgr::WaitingCount() const {
    std::lock_guard guard(Lock_);
    return Waiting_;
}

std::size_t TIdThreadMgr::ThreadCount() const {
    std::lock_guard guard(Lock_);
    return Members_.size();
}
