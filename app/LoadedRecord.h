// One loaded record: its index and its open file, and the answers built from them.
//
// The index holds byte offsets into the file as it was when it was indexed. Every answer first
// checks that the file is still that one (its stamp: identity, size, modification and change
// time); one that changed since gives an error and tells the record's owner, which loads it again.
//
// A record is shared by every request that uses it: requests hold it through a shared pointer
// taken at their start, so a record replaced meanwhile is released only when the last request
// that uses it is done. Requests never move the file's position: each copies spans through a
// reader of its own (TKorFileReader), so large answers are written side by side, and the spans
// of an answer are read from the file only while it is sent (TSpliceStream, which keeps the
// record alive until then). Lock guards the index's lazily filled parts (element views and
// cached texts) while a lookup fills them.
#pragma once

#include "platform/FileStamp.h"
#include "platform/SysUtils.h"
#include "record/KorBigJSON.h"
#include "record/KorUtils.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A record file that could not be read as a whole: a read failed, or the file changed while it
// was indexed. The message is a refusal line, "FILE: why".
class ERecordUnreadable : public Exception {
public:
    using Exception::Exception;
};

// The record file is no longer the one that was indexed: it was written, cut, replaced or removed
// since. Its answers wait until it has been loaded again.
class ERecordChanged : public Exception {
public:
    using Exception::Exception;
};

// The message of ERecordChanged for fileName.
std::string RecordChangedText(const std::string& fileName);

struct TLoadedRecord : std::enable_shared_from_this<TLoadedRecord> {
    std::string FileName;
    TFileStamp Stamp; // the file as it was indexed
    std::unique_ptr<TKorFileStream> RecordStream;
    std::unique_ptr<TJson> RecordIndex;
    std::string Title; // the start page's title (ReadRecordTitle), read once
    std::mutex Lock;
    // Called once, on the thread that first finds the file changed. Set before the record is
    // shared.
    std::function<void()> OnChanged;

    // Whether FileName still names the file as it was indexed; when not, calls OnChanged (once).
    bool StillUnchanged();
    // Raises ERecordChanged unless StillUnchanged.
    void CheckUnchanged();

private:
    std::atomic<bool> ChangeNoticed_{false};
};

// The index filters: every object is indexed, and every array except "d" and "c" of the entries
// of the top-level "history", which are only ever copied out whole.
bool AcceptObject(const TJsonWantsParseStack& path);
bool AcceptArray(const TJsonWantsParseStack& path);

// Opens and indexes fileName with the record filters and reads its title. Raises EFCreateError
// when the file cannot be opened (and EIntOverflow for a file over 2 GiB), ERecordUnreadable when
// a read fails or the file changes meanwhile; none when the indexer refuses the file. When status
// is given it tells why and where the indexer refused the file (or raised).
std::shared_ptr<TLoadedRecord> OpenRecord(const std::string& fileName,
                                          TJsonParseStatus* status = nullptr);

// Why and where the indexer refused a record file. Line and Column are 1-based (lines end at line
// feeds, columns count bytes); Offset is 0-based.
struct TRecordRefusal {
    std::string FileName;
    TJsonParseError Error = TJsonParseError::None;
    std::int64_t Offset = 0;
    std::int64_t Line = 1;
    std::int64_t Column = 1;
};

// The refusal status of fileName with its line and column: the file is read again up to the
// offset (as far as it can still be read).
TRecordRefusal LocateRefusal(const std::string& fileName, const TJsonParseStatus& status);

// The refusal as editors and terminals show a place in a file:
// "FILE:LINE:COLUMN: TEXT (byte OFFSET)".
std::string RefusalLine(const TRecordRefusal& refusal);

// The body of the hive list: the top-level "hives" rebuilt from the index, or "[]" without one.
std::unique_ptr<TStream> BuildHiveList(TLoadedRecord& record);

// The body of one hive's history: the "history" entry whose "hive" is hiveId as written (a
// number), or failing that hiveId in quotes (a string); without one, an empty entry that names
// the identifier.
std::unique_ptr<TStream> BuildHistory(TLoadedRecord& record, const std::string& hiveId);

// The name the record gives its device ("name", else "sn"), or "Zuvraview". A title longer than
// kMaxTitleBytes is cut there (at the start of a character) and ends in "…"; only the start of a
// long name is read and decoded.
std::string ReadRecordTitle(TLoadedRecord& record);
inline constexpr std::size_t kMaxTitleBytes = 200;

// hiveId as a JSON value: a number or a complete JSON string of UTF-8 text (quotes included) as
// it is, anything else as a string with its quotes, backslashes and control characters escaped
// and each byte that is not UTF-8 written as \ufffd, so that the empty entry is always valid JSON.
std::string HiveIdAsJson(const std::string& hiveId);
