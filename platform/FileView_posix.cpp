#include "platform/FileView.h"

#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The view the thread reads, as the fault handler sees it.
thread_local char* tViewBytes = nullptr;
thread_local std::size_t tViewLength = 0;
thread_local volatile std::sig_atomic_t tViewFaulted = 0;

struct sigaction gPreviousAction;
std::size_t gPageSize = 0;

// SIGBUS in the thread's view: the failing page and the rest of the view become zero pages of
// the program's own, and the faulting read runs again on them. Any other SIGBUS goes to the
// handler that was there before; the system's default ends the program as it would have.
void OnBusError(int signal, siginfo_t* info, void* context) {
    char* const address = static_cast<char*>(info->si_addr);
    char* const bytes = tViewBytes;
    if (bytes && address >= bytes && address < bytes + tViewLength) {
        char* const page = bytes + (static_cast<std::size_t>(address - bytes) & ~(gPageSize - 1));
        if (::mmap(page, static_cast<std::size_t>(bytes + tViewLength - page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            tViewFaulted = 1;
            return;
        }
    }
    if (gPreviousAction.sa_flags & SA_SIGINFO) {
        gPreviousAction.sa_sigaction(signal, info, context);
    } else if (gPreviousAction.sa_handler == SIG_DFL || gPreviousAction.sa_handler == SIG_IGN) {
        // The fault comes again when the read runs again, now with the system's action.
        ::sigaction(SIGBUS, &gPreviousAction, nullptr);
    } else {
        gPreviousAction.sa_handler(signal);
    }
}

void InstallFaultHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousAction);
    });
}

} // namespace

std::int64_t TFileView::Granularity() {
    return ::sysconf(_SC_PAGESIZE);
}

std::int64_t TFileView::SequentialLength() {
    return std::int64_t{16} << 20;
}

bool TFileView::Map(HANDLE file, std::int64_t offset, std::int64_t length) {
    Unmap();
    if (length <= 0 || tViewBytes)
        return false;
    InstallFaultHandler();
    void* bytes = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, file,
                         static_cast<off_t>(offset));
    if (bytes == MAP_FAILED)
        return false;
    Bytes_ = static_cast<char*>(bytes);
    Length_ = length;
    tViewFaulted = 0;
    tViewLength = static_cast<std::size_t>(length);
    tViewBytes = Bytes_;
    return true;
}

void TFileView::Unmap() {
    if (!Bytes_)
        return;
    tViewBytes = nullptr;
    ::munmap(Bytes_, static_cast<std::size_t>(Length_));
    Bytes_ = nullptr;
    Length_ = 0;
}

bool TFileView::Faulted() const {
    return Bytes_ && tViewFaulted;
}
