// Hexadecimal digits, as percent-escapes and stored binary values write them.
#pragma once

// The value of one hexadecimal digit of either case, or -1 when c is none.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
