#include "platform/FileView.h"

#include <mutex>

namespace {

// The view the thread reads, as the exception handler sees it. Set by Map before any fault can
// happen, so the handler never makes the thread's copy of them.
thread_local char* tViewBytes = nullptr;
thread_local SIZE_T tViewLength = 0;
thread_local volatile LONG tViewFaulted = 0;

// A page of the thread's view that cannot be read: the view is unmapped and the same addresses
// are taken for zero pages of the program's own (a view cannot be replaced in part), and the
// faulting read runs again on them. Windows reports EXCEPTION_IN_PAGE_ERROR; Wine reports the
// host's SIGBUS as an access violation at the same address.
LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    char* const address = reinterpret_cast<char*>(record->ExceptionInformation[1]);
    char* const bytes = tViewBytes;
    if (!bytes || tViewFaulted || address < bytes || address >= bytes + tViewLength)
        return EXCEPTION_CONTINUE_SEARCH;
    if (!UnmapViewOfFile(bytes))
        return EXCEPTION_CONTINUE_SEARCH;
    // Another thread could take the addresses in between; then the fault stays unhandled.
    if (VirtualAlloc(bytes, tViewLength, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != bytes)
        return EXCEPTION_CONTINUE_SEARCH;
    tViewFaulted = 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallFaultHandler() {
    static std::once_flag once;
    std::call_once(once, [] { AddVectoredExceptionHandler(1, OnException); });
}

// A view of the mapping placed at the same offset from a 2 MiB boundary of memory as its start
// has from one of the file, so that the host can map the file's pages in large runs. Under Wine,
// views at the next free address took eight times as many page faults to read a 1 GB record in
// views of 16 MiB (17,600 against 2,300), and in views of 64 MiB indexing took 1.23-1.32x the
// Linux build's time against 1.05-1.14x placed so. The free room is found, let go, and the view
// mapped into it; where another thread took it meanwhile, the view goes where the system puts it.
void* MapViewAligned(HANDLE mapping, std::int64_t offset, SIZE_T length) {
    constexpr SIZE_T kRun = SIZE_T{2} << 20;
    const DWORD high = static_cast<DWORD>(offset >> 32), low = static_cast<DWORD>(offset);
    if (char* room = static_cast<char*>(
            VirtualAlloc(nullptr, length + 2 * kRun, MEM_RESERVE, PAGE_NOACCESS))) {
        VirtualFree(room, 0, MEM_RELEASE);
        const ULONG_PTR boundary =
            (reinterpret_cast<ULONG_PTR>(room) + kRun - 1) & ~ULONG_PTR{kRun - 1};
        void* at = reinterpret_cast<void*>(boundary + static_cast<ULONG_PTR>(offset) % kRun);
        if (void* bytes = MapViewOfFileEx(mapping, FILE_MAP_READ, high, low, length, at))
            return bytes;
    }
    return MapViewOfFile(mapping, FILE_MAP_READ, high, low, length);
}

} // namespace

std::int64_t TFileView::Granularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

// Each view costs several calls to the system to make and to let go (under Wine, each a round
// trip to its server): a 1 GB record read in views of 16 MiB took 94-98 ms under Wine where the
// Linux build took 69-77, in views of 64 MiB 75-86 ms.
std::int64_t TFileView::SequentialLength() {
    return std::int64_t{64} << 20;
}

bool TFileView::Map(HANDLE file, std::int64_t offset, std::int64_t length) {
    Unmap();
    if (length <= 0 || tViewBytes)
        return false;
    InstallFaultHandler();
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return false;
    // The view holds the mapping object for as long as it lives.
    void* bytes = MapViewAligned(mapping, offset, static_cast<SIZE_T>(length));
    CloseHandle(mapping);
    if (!bytes)
        return false;
    Bytes_ = static_cast<char*>(bytes);
    Length_ = length;
    tViewFaulted = 0;
    tViewLength = static_cast<SIZE_T>(length);
    tViewBytes = Bytes_;
    return true;
}

void TFileView::Unmap() {
    if (!Bytes_)
        return;
    tViewBytes = nullptr;
    if (tViewFaulted)
        VirtualFree(Bytes_, 0, MEM_RELEASE);
    else
        UnmapViewOfFile(Bytes_);
    Bytes_ = nullptr;
    Length_ = 0;
}

bool TFileView::Faulted() const {
    return Bytes_ && tViewFaulted;
}
