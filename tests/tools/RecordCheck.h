// An independent reader for the tests: checks that a text is a record in the indexer's dialect
// and in standard JSON at once, and hands back the parts the record format defines. It shares no
// code with the generator or the indexer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TCheckedHive {
    std::uint64_t Id = 0;
    std::string Name;
    std::string Color; // empty when the hive has none
};

struct TCheckedEntry {
    std::uint64_t Hive = 0;
    std::vector<std::uint64_t> D;
    std::vector<std::string> C; // decoded strings
    std::string DText;          // the inner text of "d" as written
};

struct TCheckedRecord {
    std::map<std::string, std::string> Device; // scalar members: strings decoded, numbers raw
    std::vector<TCheckedHive> Hives;
    std::vector<TCheckedEntry> History;
};

// Returns "" and fills record when text keeps to the dialect and has the record's shape;
// otherwise a description of the first fault with its byte offset.
std::string CheckRecord(std::string_view text, TCheckedRecord& record);
