// The reason phrases that setting a response's status code gives.
#pragma once

#include <span>

struct TIdHTTPStatusRow {
    int Code; // the table is sorted by it
    const char* Text;
};

std::span<const TIdHTTPStatusRow> HTTPStatusRows();
// The phrase of a code; "Unknown Response Code" for a code not in the table.
const char* HTTPStatusText(int code);
