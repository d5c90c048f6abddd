// TForm1: the application logic of the main window, free of GUI code.
#pragma once

#include "Classes.h"
#include "LoadedRecord.h"

#include <memory>
#include <mutex>
#include <string>

class TForm1 : public TCustomForm {
public:
    // The folder of the web front end: the program's folder + "web/". Set once at creation.
    std::string WebFolder;
    // The record file to show.
    std::string RecordFileName;

    // Releases the current record, then opens and indexes RecordFileName; true when a record is
    // loaded afterwards. An error opening an existing file propagates with no record loaded.
    bool LoadRecord();

    // The loaded record, or none. A request takes it once and uses that record to the end,
    // even if the record is replaced meanwhile.
    std::shared_ptr<TLoadedRecord> CurrentRecord() const;

    // The index filters: every object is indexed, and every array except "d" and "c" of the
    // entries of the top-level "history", which are only ever copied out whole.
    static bool AcceptObject(const TJsonWantsParseStack& path);
    static bool AcceptArray(const TJsonWantsParseStack& path);

private:
    void SetRecord(std::shared_ptr<TLoadedRecord> record);

    mutable std::mutex RecordLock_; // guards the pointer, not the record
    std::shared_ptr<TLoadedRecord> Record_;
};
