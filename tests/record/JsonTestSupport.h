// Helpers for the indexer's tests: streams that deliver bytes in pieces or make them up, the
// record filters, and a canonical dump of an index to compare indexes by.
#pragma once

#include "KorBigJSON.h"

#include <algorithm>
#include <cstring>
#include <string>

// A stream over a text whose reads return at most Piece bytes.
class TPieceStream : public TStream {
public:
    TPieceStream(std::string text, std::int64_t piece) : Text_(std::move(text)), Piece_(piece) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const auto n = std::min({count, Piece_, static_cast<std::int64_t>(Text_.size()) - Pos_});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, Text_.data() + Pos_, static_cast<std::size_t>(n));
        Pos_ += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent
                                      ? Pos_
                                      : static_cast<std::int64_t>(Text_.size());
        return Pos_ = std::max<std::int64_t>(0, base + offset);
    }

private:
    std::string Text_;
    std::int64_t Piece_;
    std::int64_t Pos_ = 0;
};

inline bool AcceptAll(const TJsonWantsParseStack&) { return true; }
inline bool AcceptNone(const TJsonWantsParseStack&) { return false; }

// Every member as one line: depth, key, kind, span; children after their member.
inline void DumpIndex(const TJson& table, int depth, std::string& out) {
    for (std::int32_t i = 0; i < table.Count; ++i) {
        const TJsonMember& m = table.Members[static_cast<std::size_t>(i)];
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + m.Key + " k" +
               std::to_string(m.Kind) + " " + std::to_string(m.ValueStart) + ".." +
               std::to_string(m.ValueEnd) + "\n";
        for (const auto& child : m.Children) {
            out += std::string(static_cast<std::size_t>(depth) * 2 + 1, ' ') + "{\n";
            DumpIndex(*child, depth + 1, out);
        }
    }
}

inline std::string DumpIndex(const TJson& table) {
    std::string out;
    DumpIndex(table, 0, out);
    return out;
}
