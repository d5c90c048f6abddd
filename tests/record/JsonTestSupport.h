// Helpers for the indexer's tests: the record filters, and a canonical dump of an index to
// compare indexes by.
#pragma once

#include "record/KorBigJSON.h"

#include <string>

inline bool AcceptAll(const TJsonWantsParseStack&) {
    return true;
}
inline bool AcceptNone(const TJsonWantsParseStack&) {
    return false;
}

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
