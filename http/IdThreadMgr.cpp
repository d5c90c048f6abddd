#include "IdThreadMgr.h"

#include "IdException.h"
#include "IdServerThreads.h"

#include <algorithm>

TIdThreadMgr::~TIdThreadMgr() {
    Reap(true);
    std::vector<std::unique_ptr<TIdPeerThread>> rest;
    {
        std::lock_guard guard(Lock_);
        rest.swap(ManagedThreads_);
    }
    for (auto& thread : rest) {
        thread->Terminate();
        thread->WaitFor();
    }
}

TIdPeerThread* TIdThreadMgr::GetThread(TIdTCPServer* server) {
    if (!ThreadClass)
        throw EIdThreadClassNotSpecified();
    auto thread = ThreadClass(server);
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

std::unique_ptr<TIdPeerThread> TIdThreadMgr::RemoveThread(TIdPeerThread* thread) {
    std::lock_guard guard(Lock_);
    return TakeOut(ManagedThreads_, thread);
}

void TIdThreadMgr::Reap(bool wait) {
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

std::size_t TIdThreadMgr::ReleasedThreadCount() const {
    std::lock_guard guard(Lock_);
    return Released_.size();
}
