/*
 * Parses a text with a small hand-written reader into a tree of TNode values, then checks that
 * tree against the record's shape and fills a TCheckedRecord. TReader::Document first rejects
 * every tab and any bad UTF-8 over the whole text. It then reads one root object through Object,
 * which calls String, MemberNumber, Array and itself for nested values. The grammar is narrower
 * than JSON: a member number must end at ',' or '}', and an array holds objects first, then
 * strings, then unsigned integers, with no blanks between scalar elements. CheckRecord turns every
 * fault, from the reader or from Require, into its returned message.
 */
#include "tests/tools/RecordCheck.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Every reader fault carries the byte offset where it was found, appended to the message, e.g.
// "tab at byte 12".
struct TFault : std::runtime_error {
    TFault(const std::string& what, std::size_t at)
        : std::runtime_error(what + " at byte " + std::to_string(at)) {}
};

// One parsed value, whose filled fields depend on Kind. An array keeps its object, string and
// number elements in separate vectors, so the order between kinds is lost but each vector keeps
// document order.
struct TNode {
    enum TKind { nkObject, nkArray, nkString, nkNumber } Kind = nkObject;
    std::string Text; // string: decoded; number: raw text up to the byte that ends the member
    // Object members in document order; duplicate keys are kept, each as its own entry.
    std::vector<std::pair<std::string, std::unique_ptr<TNode>>> Members;
    std::vector<std::unique_ptr<TNode>> Objects; // array: object elements
    std::vector<std::string> Strings;            // array: string elements, decoded
    std::vector<std::uint64_t> Numbers;          // array: number elements
    std::string ScalarText;                      // array: inner text from the first scalar on

    // Linear search that returns the first member with the key, so a later duplicate is never
    // found; nullptr when the key is absent.
    const TNode* Find(const std::string& key) const {
        for (const auto& [k, v] : Members)
            if (k == key)
                return v.get();
        return nullptr;
    }
};

// Tab is not a blank here; Document rejects any tab before parsing starts.
bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TReader {
public:
    // Only a view is held, so the text must outlive the reader.
    explicit TReader(std::string_view text) : T_(text) {}

    std::unique_ptr<TNode> Document() {
        // Tabs are refused anywhere, inside strings included.
        for (std::size_t i = 0; i < T_.size(); ++i)
            if (T_[i] == '\t')
                throw TFault("tab", i);
        // UTF-8 is checked once over all bytes, which lets String copy non-ASCII bytes through
        // unchanged.
        CheckUtf8();
        SkipBlanks();
        Expect('{');
        auto root = Object(0);
        SkipBlanks();
        // Only blanks may follow the root's closing brace.
        if (P_ != T_.size())
            throw TFault("bytes after the root object", P_);
        return root;
    }

private:
    char Peek() const { return PeekAt(0); }
    // A read past the end gives '\0', which no caller accepts as a token, so running out of text
    // ends in an ordinary "expected" or "bad" fault rather than an out-of-range read.
    char PeekAt(std::size_t ahead) const { return P_ + ahead < T_.size() ? T_[P_ + ahead] : '\0'; }
    void SkipBlanks() {
        while (P_ < T_.size() && IsBlank(T_[P_]))
            ++P_;
    }
    void Expect(char c) {
        if (Peek() != c)
            throw TFault(std::string("expected '") + c + "'", P_);
        ++P_;
    }

    void CheckUtf8() const {
        for (std::size_t i = 0; i < T_.size();) {
            const auto c = static_cast<unsigned char>(T_[i]);
            // The lead byte sets how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one,
            // 1110xxxx two, 11110xxx three; a stray continuation byte or 0xF8 and up gives -1.
            int follow = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : -1;
            // A two-byte lead below 0xC2, that is 0xC0 or 0xC1, is refused as well, e.g. the pair
            // 0xC1 0xBF.
            if (follow < 0 || (follow > 0 && c < 0xC2 && follow == 1))
                throw TFault("invalid UTF-8", i);
            const auto continuation = static_cast<std::size_t>(follow);
            // Each continuation byte must be 10xxxxxx and lie inside the text, so a sequence cut
            // off at the end fails here.
            for (std::size_t k = 1; k <= continuation; ++k)
                if (i + k >= T_.size() || (static_cast<unsigned char>(T_[i + k]) >> 6) != 2)
                    throw TFault("invalid UTF-8", i);
            i += continuation + 1;
        }
    }

    // A JSON string whose opening quote is at P_; returns it decoded (\u escapes as UTF-8).
    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (P_ >= T_.size())
                throw TFault("unterminated string", P_);
            const char c = T_[P_++];
            if (c == '"')
                return out;
            // Raw bytes below 0x20 are refused; they may appear only as escapes.
            if (static_cast<unsigned char>(c) < 0x20)
                throw TFault("control byte in a string", P_ - 1);
            if (c != '\\') {
                out += c;
                continue;
            }
            // The byte after the backslash is consumed even at the end of the text, where Peek
            // gives '\0' and the default case throws.
            const char e = Peek();
            ++P_;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                for (int k = 0; k < 4; ++k) {
                    const char h = Peek();
                    ++P_;
                    code <<= 4;
                    if (IsDigit(h))
                        code |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        code |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        code |= static_cast<unsigned>(h - 'A' + 10);
                    else
                        throw TFault("bad \\u escape", P_ - 1);
                }
                // Encoded as one, two or three UTF-8 bytes by range: 0xE9 gives 0xC3 then 0xA9.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                throw TFault("bad escape", P_ - 1);
            }
        }
    }

    // A number that is a member value: standard JSON without an exponent, e.g. -5.25.
    std::unique_ptr<TNode> MemberNumber() {
        auto node = std::make_unique<TNode>();
        node->Kind = TNode::nkNumber;
        // The kept text starts at the sign, if there is one.
        const std::size_t start = P_;
        if (Peek() == '-')
            ++P_;
        if (!IsDigit(Peek()))
            throw TFault("bad number", P_);
        // A zero may stand only alone before the point: 0.5 passes, 05 fails.
        if (Peek() == '0' && IsDigit(PeekAt(1)))
            throw TFault("leading zero", P_);
        while (IsDigit(Peek()))
            ++P_;
        if (Peek() == '.') {
            ++P_;
            if (!IsDigit(Peek()))
                throw TFault("bad fraction", P_);
            while (IsDigit(Peek()))
                ++P_;
        }
        // For a member written as 7 followed by a blank and then '}', Text is "7 ", and
        // CheckRecord's DigitsOnly test then refuses it as an id.
        SkipBlanks();
        if (Peek() != ',' && Peek() != '}')
            throw TFault("a number must end at ',' or '}'", P_);
        // As the indexer records it: up to the comma or brace, blanks included.
        node->Text = std::string(T_.substr(start, P_ - start));
        return node;
    }

    std::unique_ptr<TNode> Object(int depth) {
        // The root is depth 0, and each nested object or array adds one. Only Object checks the
        // limit, so an object at depth 65 is the first to fail.
        if (depth > 64)
            throw TFault("nested too deeply", P_);
        auto node = std::make_unique<TNode>();
        SkipBlanks();
        // An empty object, with at most blanks inside, gives a node with no members.
        if (Peek() == '}') {
            ++P_;
            return node;
        }
        for (;;) {
            SkipBlanks();
            if (Peek() != '"')
                throw TFault("expected a quoted key", P_);
            std::string key = String();
            SkipBlanks();
            Expect(':');
            SkipBlanks();
            std::unique_ptr<TNode> value;
            // The first byte chooses the value kind. Anything other than '{', '[' or '"' goes to
            // MemberNumber, so true, false and null fail there as bad numbers.
            const char c = Peek();
            if (c == '{') {
                ++P_;
                value = Object(depth + 1);
            } else if (c == '[') {
                ++P_;
                value = Array(depth + 1);
            } else if (c == '"') {
                value = std::make_unique<TNode>();
                value->Kind = TNode::nkString;
                value->Text = String();
            } else {
                value = MemberNumber();
            }
            node->Members.emplace_back(std::move(key), std::move(value));
            SkipBlanks();
            // After a comma a key must follow, so a trailing comma fails at the quoted-key check.
            if (Peek() == ',') {
                ++P_;
                continue;
            }
            Expect('}');
            return node;
        }
    }

    // The array whose '[' was just read.
    std::unique_ptr<TNode> Array(int depth) {
        auto node = std::make_unique<TNode>();
        node->Kind = TNode::nkArray;
        SkipBlanks();
        // Object elements, with blanks around them.
        while (Peek() == '{') {
            ++P_;
            node->Objects.push_back(Object(depth + 1));
            SkipBlanks();
            if (Peek() == ']') {
                ++P_;
                return node;
            }
            Expect(',');
            SkipBlanks();
        }
        // Reached either with no elements yet, giving an empty array, or right after a comma that
        // follows objects, which is a trailing comma.
        if (Peek() == ']') {
            if (!node->Objects.empty())
                throw TFault("trailing comma", P_);
            ++P_;
            return node;
        }
        // Scalar elements: strings, then numbers, with no blank anywhere.
        const std::size_t scalarStart = P_;
        bool numbers = false;
        for (;;) {
            const char c = Peek();
            if (c == '"') {
                if (numbers)
                    throw TFault("a string after a number", P_);
                node->Strings.push_back(String());
            } else if (IsDigit(c)) {
                numbers = true;
                if (c == '0' && IsDigit(PeekAt(1)))
                    throw TFault("leading zero", P_);
                std::uint64_t value = 0;
                int digits = 0;
                while (IsDigit(Peek())) {
                    // At most 19 digits keeps the value below 10^19, which fits in 64 bits without
                    // overflow.
                    if (++digits > 19)
                        throw TFault("number too long", P_);
                    value = value * 10 + static_cast<std::uint64_t>(Peek() - '0');
                    ++P_;
                }
                node->Numbers.push_back(value);
            } else if (c == '{') {
                throw TFault("an object after a scalar", P_);
            } else if (c == '[') {
                throw TFault("nested array", P_);
            } else {
                throw TFault("bad array element", P_);
            }
            // No blank may stand around a comma or before ']', so a blank after the comma in [1,
            // 2] fails.
            if (Peek() == ',') {
                ++P_;
                continue;
            }
            if (Peek() != ']')
                throw TFault("expected ',' or ']' right after a scalar element", P_);
            // The span runs from the first scalar up to, but not including, ']'; for [1,22] it is
            // "1,22".
            node->ScalarText = std::string(T_.substr(scalarStart, P_ - scalarStart));
            ++P_;
            return node;
        }
    }

    std::string_view T_;
    // Current byte offset; it only moves forward.
    std::size_t P_ = 0;
};

bool DigitsOnly(const std::string& text) {
    // Empty text does not count as digits.
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Shape faults carry only the message, with no byte offset.
void Require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

} // namespace

std::string CheckRecord(std::string_view text, TCheckedRecord& record) {
    try {
        // Parsing finishes before record is touched, so a parse fault leaves record as the caller
        // passed it.
        const std::unique_ptr<TNode> root = TReader(text).Document();
        // Cleared so nothing from an earlier call remains; a later shape fault leaves the members
        // filled so far.
        record = TCheckedRecord{};

        const TNode* device = root->Find("device");
        Require(device && device->Kind == TNode::nkObject, "no device object");
        // Nested objects and arrays under device are skipped. With duplicate keys the last one
        // wins in the map, while Find below sees the first.
        for (const auto& [key, value] : device->Members)
            if (value->Kind == TNode::nkString || value->Kind == TNode::nkNumber)
                record.Device[key] = value->Text;
        for (const char* key : {"name", "sn"}) {
            const TNode* member = device->Find(key);
            Require(member && member->Kind == TNode::nkString,
                    std::string("device has no string ") + key);
        }

        const TNode* hives = root->Find("hives");
        // An empty hives array passes and yields no hives.
        Require(hives && hives->Kind == TNode::nkArray && hives->Numbers.empty() &&
                    hives->Strings.empty(),
                "hives is not an array of objects");
        for (const auto& hive : hives->Objects) {
            TCheckedHive h;
            const TNode* id = hive->Find("id");
            // DigitsOnly ensures stoull reads the whole text. A value over 64 bits makes stoull
            // throw out_of_range, which the catch below returns as its message.
            Require(id && id->Kind == TNode::nkNumber && DigitsOnly(id->Text),
                    "hive id is not digits alone");
            h.Id = std::stoull(id->Text);
            const TNode* name = hive->Find("name");
            Require(name && name->Kind == TNode::nkString, "hive without a name");
            h.Name = name->Text;
            // color is optional; when present only its length of 7 and the leading '#' are
            // checked, as in "#a1b2c3".
            if (const TNode* color = hive->Find("color")) {
                Require(color->Kind == TNode::nkString && color->Text.size() == 7 &&
                            color->Text[0] == '#',
                        "hive colour is not #rrggbb");
                h.Color = color->Text;
            }
            record.Hives.push_back(h);
        }

        const TNode* history = root->Find("history");
        Require(history && history->Kind == TNode::nkArray && history->Numbers.empty() &&
                    history->Strings.empty(),
                "history is not an array of objects");
        for (const auto& entry : history->Objects) {
            TCheckedEntry e;
            const TNode* hive = entry->Find("hive");
            Require(hive && hive->Kind == TNode::nkNumber && DigitsOnly(hive->Text),
                    "history entry's hive is not digits alone");
            e.Hive = std::stoull(hive->Text);
            const TNode* d = entry->Find("d");
            // Both d and c are required; d may hold only numbers and c only strings, and either
            // may be empty.
            Require(d && d->Kind == TNode::nkArray && d->Objects.empty() && d->Strings.empty(),
                    "d is not an array of numbers");
            e.D = d->Numbers;
            // The inner text exactly as written, empty for [].
            e.DText = d->ScalarText;
            const TNode* c = entry->Find("c");
            Require(c && c->Kind == TNode::nkArray && c->Objects.empty() && c->Numbers.empty(),
                    "c is not an array of strings");
            e.C = c->Strings;
            record.History.push_back(std::move(e));
        }
        // An empty string means the text passed every check.
        return "";
    } catch (const std::exception& e) {
        // The message of a TFault, of a Require failure, or of a library exception such as
        // stoull's.
        return e.what();
    }
}
