// Fuzz target: Parse, then WriteRaw in both layouts, then Parse of what was written. The written
// document must be accepted again and give the same keys, kinds and scalar texts. Parse with every
// value skipped must accept or refuse the input alike, with the same error at the same offset.
#include "record/KorBigJSON.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Skips arrays and objects whose key has an odd length, so that both kinds of span are made.
bool EvenKeys(const TJsonWantsParseStack& path) {
    return path.Keys[static_cast<std::size_t>(path.Depth)].size() % 2 == 0;
}
bool SkipAll(const TJsonWantsParseStack&) {
    return false;
}

// Keys, kinds and value texts, recursively. An indexed array with scalars is written as its
// scalars alone, so its object children are left out here. A bare value runs up to the "," or
// "}" after it, so in the indented layout it takes in the line break before a closing brace:
// trailing blanks of scalars are not compared.
void Shape(TJson& table, TStream& source, std::string& out) {
    for (std::int32_t i = 0; i < table.Count; ++i) {
        TJsonMember& m = table.Members[static_cast<std::size_t>(i)];
        out += m.Key + ":" + std::to_string(m.Kind);
        if (m.Kind == jkScalar || m.Kind == jkRawArray || m.Kind == jkRawObject ||
            (m.Kind == jkArray && m.ValueEnd > m.ValueStart)) {
            std::string text = table.LoadItemText(i, source);
            if (m.Kind == jkScalar)
                text.erase(text.find_last_not_of(" \r\n") + 1);
            out += "=" + text + ";";
            continue;
        }
        for (const auto& child : m.Children) {
            out += "{";
            Shape(*child, source, out);
            out += "}";
        }
        out += ";";
    }
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // What is indexed never changes whether and where a document is refused: the values the
    // filters decline are walked by the same grammar as the others.
    TStringStream skippedSource(text);
    TJson skipped;
    TJsonParseStatus skippedStatus;
    const bool skippedAccepted = skipped.Parse(skippedSource, SkipAll, SkipAll, &skippedStatus);

    TStringStream source(text);
    TJson index;
    TJsonParseStatus status;
    const bool accepted = index.Parse(source, EvenKeys, EvenKeys, &status);
    Check(accepted == skippedAccepted && status.Error == skippedStatus.Error &&
          status.Offset == skippedStatus.Offset);
    if (!accepted)
        return 0;
    std::string shape;
    Shape(index, source, shape);
    for (const TJsonWriteOptions options : {TJsonWriteOptions{0}, TJsonWriteOptions{woIndent}}) {
        TStringStream written;
        index.WriteRaw(source, written, options);
        written.SetPosition(0);
        TJson again;
        Check(again.Parse(written, EvenKeys, EvenKeys));
        std::string againShape;
        Shape(again, written, againShape);
        Check(againShape == shape);
    }
    return 0;
}
