#include "UnitMain.h"

#include <filesystem>
#include <utility>

bool TForm1::AcceptObject(const TJsonWantsParseStack&) { return true; }

bool TForm1::AcceptArray(const TJsonWantsParseStack& path) {
    if (path.Depth != 1 || path.Keys.size() < 2 || path.Keys[0] != "\"history\"")
        return true;
    return path.Keys[1] != "\"d\"" && path.Keys[1] != "\"c\"";
}

std::shared_ptr<TLoadedRecord> TForm1::CurrentRecord() const {
    std::lock_guard<std::mutex> lock(RecordLock_);
    return Record_;
}

void TForm1::SetRecord(std::shared_ptr<TLoadedRecord> record) {
    std::shared_ptr<TLoadedRecord> previous;
    {
        std::lock_guard<std::mutex> lock(RecordLock_);
        previous = std::exchange(Record_, std::move(record));
    }
    // previous is released here, outside the lock (closing a file can take a moment).
}

bool TForm1::LoadRecord() {
    SetRecord(nullptr);
    std::error_code error;
    if (RecordFileName.empty() || !std::filesystem::exists(RecordFileName, error) ||
        std::filesystem::is_directory(RecordFileName, error))
        return false;
    std::shared_ptr<TLoadedRecord> record = OpenRecord(RecordFileName);
    if (!record)
        return false;
    SetRecord(std::move(record));
    return true;
}
