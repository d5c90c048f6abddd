// FindByCode: the row of a table sorted by its Code member that has the given code.
#pragma once

#include <algorithm>
#include <span>

// The row whose Code is code in rows, which are sorted by Code; nullptr when there is none.
template <class Row> const Row* FindByCode(std::span<const Row> rows, int code) {
    const auto row = std::lower_bound(rows.begin(), rows.end(), code,
                                      [](const Row& r, int c) { return r.Code < c; });
    return row != rows.end() && row->Code == code ? &*row : nullptr;
}
