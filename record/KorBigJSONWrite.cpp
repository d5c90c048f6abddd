// WriteRaw: the index written back as JSON. The structure (brackets, braces, keys, separators,
// indentation) is the writer's own layout; every value is copied byte for byte from the file.
#include "record/KorBigJSON.h"

#include <cstring>

namespace {

// One writer serves one call. Indentation depth travels as the indent argument through
// WriteObject, WriteMember and WriteChildren, not as a field.
class TJsonWriter {
public:
    // NewLine is only ever called when Indent_ is set, so woLineFeed alone changes nothing.
    TJsonWriter(TStream& source, TStream& dest, TJsonWriteOptions options)
        : Source_(source), Dest_(dest), Indent_(options & woIndent),
          NewLine_((options & woLineFeed) ? "\n" : "\r\n") {}

    void WriteObject(const TJson& table, std::int32_t indent);
    void WriteMember(const TJson& table, std::int32_t index, std::int32_t indent);

private:
    void Put(const char* text) {
        Dest_.WriteBuffer(text, static_cast<std::int64_t>(std::strlen(text)));
    }
    void Put(const std::string& text) { Dest_.WriteString(text); }
    void Spaces(std::int32_t count) { Put(std::string(static_cast<std::size_t>(count), ' ')); }
    void NewLine() { Put(NewLine_); }
    void CopySpan(const TJsonMember& member);
    void WriteChildren(const TJsonMember& member, std::int32_t indent);

    TStream& Source_;
    TStream& Dest_;
    const bool Indent_;
    const char* const NewLine_;
};

// An empty span writes nothing. Copying moves the source stream's position, and the length is
// taken in 64 bits.
void TJsonWriter::CopySpan(const TJsonMember& member) {
    if (member.ValueEnd <= member.ValueStart)
        return;
    Source_.SetPosition(member.ValueStart);
    Dest_.CopyFrom(Source_, std::int64_t{member.ValueEnd} - member.ValueStart);
}

// Braces sit at 2*indent+1 spaces and keys at 2*indent+2. At indent 0 that is one space before "{"
// and two before each key; at indent 1, three and four.
void TJsonWriter::WriteObject(const TJson& table, std::int32_t indent) {
    if (Indent_) {
        Spaces(2 * indent + 1);
        Put("{");
        NewLine();
    } else {
        Put("{");
    }
    for (std::int32_t i = 0; i < table.Count; ++i) {
        const TJsonMember& member = table.Members[static_cast<std::size_t>(i)];
        if (Indent_) {
            Spaces(2 * indent + 2);
            Put(member.Key);
            Put(": ");
        } else {
            Put(member.Key);
            Put(":");
        }
        WriteMember(table, i, indent);
        // Commas go only between members. No line break follows the closing brace, and the caller
        // decides what comes after it.
        if (i + 1 < table.Count) {
            Put(",");
            if (Indent_)
                NewLine();
        }
    }
    if (Indent_) {
        NewLine();
        Spaces(2 * indent + 1);
    }
    Put("}");
}

// Elements are written at indent+2. At indent 0 their braces get five spaces, two more than the
// "[" at three.
void TJsonWriter::WriteChildren(const TJsonMember& member, std::int32_t indent) {
    for (std::size_t i = 0; i < member.Children.size(); ++i) {
        if (i > 0) {
            Put(",");
            if (Indent_)
                NewLine();
        }
        WriteObject(*member.Children[i], indent + 2);
    }
}

// An indexed array that has a span is written as that span alone, so the span holds its scalar
// elements.
void TJsonWriter::WriteMember(const TJson& table, std::int32_t index, std::int32_t indent) {
    const TJsonMember& member = table.Members[static_cast<std::size_t>(index)];
    const bool hasSpan = member.ValueEnd > member.ValueStart;
    switch (member.Kind) {
    case jkRawArray:
        Put(Indent_ ? " [" : "[");
        CopySpan(member);
        Put("]");
        return;
    case jkRawObject:
        Put(Indent_ ? " {" : "{");
        CopySpan(member);
        Put("}");
        return;
    case jkArray:
        if (hasSpan) {
            Put(Indent_ ? " [" : "[");
            CopySpan(member);
            Put("]");
        } else if (member.Children.empty()) {
            // This is an indexed array with neither scalar elements nor object elements.
            Put(Indent_ ? " []" : "[]");
        } else if (Indent_) {
            NewLine();
            Spaces(2 * indent + 3);
            Put("[");
            NewLine();
            WriteChildren(member, indent);
            NewLine();
            Spaces(2 * indent + 3);
            Put("]");
        } else {
            // Unindented, only the outermost level puts a space before "[" and after "]".
            Put(indent == 0 ? " [" : "[");
            WriteChildren(member, indent);
            Put(indent == 0 ? "] " : "]");
        }
        return;
    case jkScalar:
        CopySpan(member);
        return;
    case jkObject:
        if (Indent_)
            NewLine();
        // An indexed object gets exactly one child table, opened by the builder's EnterObject, so
        // front() is that table.
        WriteObject(*member.Children.front(), indent + 1);
        return;
    }
}

} // namespace

// The whole table is written as an object, starting at depth 0.
void TJson::WriteRaw(TStream& source, TStream& dest, TJsonWriteOptions options) {
    TJsonWriter(source, dest, options).WriteObject(*this, 0);
}

// Only the value is written, at depth 0; the member's key is left out.
void TJsonElement::WriteRaw(TStream& source, TStream& dest, TJsonWriteOptions options) {
    TJsonWriter(source, dest, options).WriteMember(*Owner, Index, 0);
}
