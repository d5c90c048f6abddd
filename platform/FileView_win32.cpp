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

} // namespace

std::int64_t TFileView::Granularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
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
    void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                static_cast<DWORD>(offset), static_cast<SIZE_T>(length));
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
