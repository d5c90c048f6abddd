#include "http/IdThreadMgr.h"

#include "http/IdException.h"
#include "http/IdServerThreads.h"

#include <algorithm>

TIdThreadMgr::~TIdThreadMgr() {
    Reap(true);
    EndThreads(ManagedThreads_);
}

void TIdThreadMgr::EndThreads(std::vector<std::unique_ptr<TIdPeerThread>>& list) {
    std::vector<std::unique_ptr<TIdPeerThread>> taken;
    {
        std::lock_guard guard(Lock_);
        taken.swap(list);
    }
    for (auto& thread : taken) {
        thread->Terminate();
        thread->WaitFor();
    }
}

TIdPeerThread* TIdThreadMgr::GetThread(TIdTCPServer* server) {
    if (!ThreadClass)
        throw EIdThreadClassNotSpecified();
    {
        std::lock_guard guard(Lock_);
        if (!Idle_.empty()) {
            ManagedThreads_.push_back(std::move(Idle_.back()));
            Idle_.pop_back();
            return ManagedThreads_.back().get();
        }
    }
    auto thread = ThreadClass(server);
    thread->SetManager(this);
    TIdPeerThread* raw = thread.get();
    std::lock_guard guard(Lock_);
    ManagedThreads_.push_back(std::move(thread));
    return raw;
}

namespace {

std::unique_ptr<TIdPeerThread> TakeOut(std::vector<std::unique_ptr<TIdPeerThread>>& list,
                                       TIdPeerThread* thread) {
    const auto at = std::find_if(list.begin(), list.end(),
                                 [thread](const auto& item) { return item.get() == thread; });
    if (at == list.end())
        return nullptr;
    auto owned = std::move(*at);
    list.erase(at);
    return owned;
}

} // namespace

void TIdThreadMgr::ReleaseThread(TIdPeerThread* thread) {
    std::unique_ptr<TIdPeerThread> owned;
    {
        std::lock_guard guard(Lock_);
        owned = TakeOut(ManagedThreads_, thread);
    }
    if (!owned)
        return;
    if (thread->IsCurrentThread()) {
        thread->SetFreeOnTerminate(true);
        thread->Terminate();
        std::lock_guard guard(Lock_);
        Released_.push_back(std::move(owned));
        return;
    }
    if (!owned->Suspended())
        owned->TerminateAndWaitFor();
    owned->Terminate();
    owned->WaitFor();
}

bool TIdThreadMgr::RecycleThread(TIdPeerThread* thread) {
    {
        std::lock_guard guard(Lock_);
        if (Idle_.size() < PoolSize) {
            auto owned = TakeOut(ManagedThreads_, thread);
            if (owned) {
                thread->Recycle();
                Idle_.push_back(std::move(owned));
                return true;
            }
        }
    }
    ReleaseThread(thread);
    return false;
}

bool TIdThreadMgr::RetireIdleThread(TIdPeerThread* thread) {
    std::lock_guard guard(Lock_);
    auto owned = TakeOut(Idle_, thread);
    if (!owned)
        return false;
    thread->SetFreeOnTerminate(true);
    Released_.push_back(std::move(owned));
    return true;
}

std::unique_ptr<TIdPeerThread> TIdThreadMgr::RemoveThread(TIdPeerThread* thread) {
    std::lock_guard guard(Lock_);
    return TakeOut(ManagedThreads_, thread);
}

void TIdThreadMgr::Reap(bool wait) {
    if (wait)
        EndThreads(Idle_);
    std::vector<std::unique_ptr<TIdPeerThread>> done;
    {
        std::lock_guard guard(Lock_);
        if (wait) {
            done.swap(Released_);
        } else {
            const auto split = std::stable_partition(Released_.begin(), Released_.end(),
                                                     [](const auto& t) { return !t->Finished(); });
            std::move(split, Released_.end(), std::back_inserter(done));
            Released_.erase(split, Released_.end());
        }
    }
    for (auto& thread : done)
        thread->WaitFor();
}

std::size_t TIdThreadMgr::ManagedThreadCount() const {
    std::lock_guard guard(Lock_);
    return ManagedThreads_.size();
}

std::size_t TIdThreadMgr::IdleThreadCount() const {
    std::lock_guard guard(Lock_);
    return Idle_.size();
}

std::size_t TIdThreadMgr::ReleasedThreadCount() const {
    std::lock_guard guard(Lock_);
    return Released_.size();
}
