// Parse: the record's index, built by a visitor of the grammar's walker (record/KorJsonWalker.h).
#include "record/KorBigJSON.h"

#include "platform/SysUtils.h"
#include "record/KorJsonWalker.h"

#include <iterator>
#include <vector>

namespace {

// The visitor that builds the index: it fills the member tables, asks the filters about every
// object and array member, and leaves the values they decline to the walker's skipper, recording
// only their spans. The member being read is always the entry Count of the innermost open table;
// it counts (CountEntry) once its value has been read whole.
class TIndexBuilder {
public:
    static constexpr bool kKeepsKeys = true;

    TIndexBuilder(TJson& root, const TJsonWantsParseEvent& onWantsObject,
                  const TJsonWantsParseEvent& onWantsArray)
        : OnWantsObject_(onWantsObject), OnWantsArray_(onWantsArray) {
        Open_.push_back(&root);
    }
    TIndexBuilder(const TIndexBuilder&) = delete;
    TIndexBuilder& operator=(const TIndexBuilder&) = delete;
    // The tables that the walk left open (the root, and every table around a refusal) are trimmed
    // as the others were when they closed, innermost first: trimming a table ends the entry that
    // is not counted yet, and with it the tables inside that entry.
    ~TIndexBuilder() {
        while (!Open_.empty())
            Close();
    }

    void String(std::string&& key, std::int32_t open, std::int32_t close) {
        TJsonMember& entry = NextEntry(std::move(key), jkScalar);
        entry.ValueStart = open;
        entry.ValueEnd = CheckedAdd(close, 1);
        CountEntry();
    }
    void Bare(std::string&& key, std::int32_t start, std::int32_t end) {
        TJsonMember& entry = NextEntry(std::move(key), jkScalar);
        entry.ValueStart = start;
        entry.ValueEnd = end;
        CountEntry();
    }

    bool EnterObject(std::string&& key, std::int32_t brace) {
        if (!Wants(OnWantsObject_, key)) {
            NextEntry(std::move(key), jkRawObject).ValueStart = CheckedAdd(brace, 1);
            return false;
        }
        OpenChild(NextEntry(std::move(key), jkObject));
        ++KeyPath_.Depth;
        return true;
    }
    void LeaveObject() {
        Close();
        --KeyPath_.Depth;
        CountEntry();
    }

    bool EnterArray(std::string&& key, std::int32_t bracket) {
        const bool indexed = Wants(OnWantsArray_, key);
        TJsonMember& entry = NextEntry(std::move(key), indexed ? jkArray : jkRawArray);
        if (!indexed) {
            entry.ValueStart = CheckedAdd(bracket, 1);
            return false;
        }
        ++KeyPath_.Depth;
        return true;
    }
    void LeaveArray() {
        --KeyPath_.Depth;
        CountEntry();
    }

    void LeaveRaw(std::int32_t close) {
        Entry().ValueEnd = close;
        CountEntry();
    }

    void EnterElement() { OpenChild(Entry()); }
    void LeaveElement() { Close(); }
    void Scalars(std::int32_t start, std::int32_t end) {
        TJsonMember& entry = Entry();
        entry.ValueStart = start;
        entry.ValueEnd = end;
    }

private:
    TJson& Table() { return *Open_.back(); }
    TJsonMember& Entry() { return Table().Members[static_cast<std::size_t>(Table().Count)]; }
    void CountEntry() { Table().Count = CheckedAdd(Table().Count, 1); }

    // Stores key and kind in the entry Count, growing the table by about a tenth when it is full.
    TJsonMember& NextEntry(std::string&& key, TJsonKind kind) {
        auto& members = Table().Members;
        const auto count = static_cast<std::size_t>(Table().Count);
        if (members.size() <= count) {
            if (members.size() == members.capacity())
                members.reserve(count + count / 10 + 9);
            members.emplace_back();
        }
        TJsonMember& entry = members[count];
        entry.Key = std::move(key);
        entry.Kind = kind;
        return entry;
    }
    // Asks filter about the member key, at the current depth of the key path.
    bool Wants(const TJsonWantsParseEvent& filter, const std::string& key) {
        const auto depth = static_cast<std::size_t>(KeyPath_.Depth);
        if (KeyPath_.Keys.size() <= depth)
            KeyPath_.Keys.resize(depth + 1);
        KeyPath_.Keys[depth] = key;
        return filter(KeyPath_);
    }
    // Gives member a new child table, which the members read next go to.
    void OpenChild(TJsonMember& member) {
        member.Children.push_back(std::make_unique<TJson>());
        Open_.push_back(member.Children.back().get());
    }
    void Close() {
        Trim(Table());
        Open_.pop_back();
    }
    static void Trim(TJson& table) {
        table.Members.resize(static_cast<std::size_t>(table.Count));
        table.Members.shrink_to_fit();
    }

    const TJsonWantsParseEvent& OnWantsObject_;
    const TJsonWantsParseEvent& OnWantsArray_;
    TJsonWantsParseStack KeyPath_;
    std::vector<TJson*> Open_; // the tables being filled, outermost first
};

} // namespace

bool TJson::Parse(TStream& stream, const TJsonWantsParseEvent& onWantsObject,
                  const TJsonWantsParseEvent& onWantsArray, TJsonParseStatus* status) {
    TJsonWalker walker(stream);
    // The status is handed out however the parse ends, EIntOverflow included.
    struct TReport {
        const TJsonWalker& Walker;
        TJsonParseStatus* Status;
        ~TReport() {
            if (Status)
                *Status = Walker.Status();
        }
    } report{walker, status};
    TIndexBuilder builder(*this, onWantsObject, onWantsArray);
    return walker.Document(builder);
}

const char* JsonParseErrorText(TJsonParseError error) {
    // One row per error, in the order of the enumeration.
    static constexpr const char* kTexts[] = {
        "no error",
        "expected '{' at the start of the record",
        "expected a key or '}'",
        "expected ':' after the key",
        "expected a value",
        "expected ',' or '}' after the value",
        "expected an array element or ']'",
        "expected ',' or ']' after the array element",
        "expected a digit, ',' or ']' in a run of numbers",
        "unexpected text after the record",
        "the record ends too early",
        "objects nested more than 128 deep",
        "the record is larger than 2 GiB",
    };
    static_assert(std::size(kTexts) == static_cast<std::size_t>(TJsonParseError::TooLarge) + 1);
    return kTexts[static_cast<std::size_t>(error)];
}
