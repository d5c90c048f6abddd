/*
 * Converts between TDateTime (local days since 1899-12-30), Unix seconds and HTTP date text. Local
 * time is reached by adding LocalUtcOffset. The way back goes through mktime, so the C library
 * settles the offset for the local fields, with the offset at the wall time as the fallback.
 * DateTimeToHttpStr prints the local fields with the offset taken as wall minus Unix time.
 * HttpStrToDateTime splits the text into words, sorts each into a field, checks the fields and
 * converts through Unix seconds.
 */
#include "http/IdDateTime.h"

#include "platform/CivilDate.h"
#include "platform/LocalTime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Days from 1899-12-30 (day 0 of TDateTime) to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25569;
constexpr double kSecondsPerDay = 86400.0;
// Dates outside these years are refused rather than handed to the C library.
constexpr std::int64_t kMinYear = 1601;
constexpr std::int64_t kMaxYear = 9999;

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ASCII only, and independent of the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares without case. An empty prefix always matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

// Empty text is not all digits, so an empty piece such as the one in "8::37" is refused.
bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// There is no overflow check here; callers pass at most four digits.
std::int64_t ToNumber(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// Local wall-clock fields of a TDateTime (seconds since 1970 as if local time were UTC).
std::int64_t LocalWallSeconds(TDateTime value) {
    // The result is rounded to the nearest second, so that a double just under a whole second
    // counts as that second. Example: 25569.5 gives 43200, which is noon of 1970-01-01.
    return static_cast<std::int64_t>(std::floor(value * kSecondsPerDay + 0.5)) -
           kUnixEpochDays * 86400;
}

} // namespace

// Example: 0 with an offset of +3600 gives wall 3600 and a result of 25569 + 3600/86400, about
// 25569.0417.
TDateTime UnixToLocalDateTime(std::int64_t unixSeconds) {
    const std::int64_t wall = unixSeconds + LocalUtcOffset(unixSeconds);
    return static_cast<double>(wall) / kSecondsPerDay + static_cast<double>(kUnixEpochDays);
}

std::int64_t LocalDateTimeToUnix(TDateTime value) {
    const std::int64_t wall = LocalWallSeconds(value);
    // This is floor division, so a time before 1970 falls on the previous day with secs in
    // 0..86399. Wall -1 gives days -1 and secs 86399.
    const std::int64_t days = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
    const std::int64_t secs = wall - days * 86400;
    const TCivilDate date = CivilFromDays(days);
    std::tm fields{};
    fields.tm_year = static_cast<int>(date.Year - 1900);
    fields.tm_mon = date.Month - 1;
    fields.tm_mday = date.Day;
    fields.tm_hour = static_cast<int>(secs / 3600);
    fields.tm_min = static_cast<int>(secs / 60 % 60);
    fields.tm_sec = static_cast<int>(secs % 60);
    // The value -1 lets mktime decide whether summer time applies to these fields.
    fields.tm_isdst = -1;
    const std::time_t moment = mktime(&fields);
    // Where the C library knows no local time for these fields (Windows' knows none before 1970
    // or after 3000), the zone's offset at the wall time itself stands in; it is off only within
    // an hour of a change of the clocks. A real -1 (the last second of 1969) comes out the same.
    if (moment == static_cast<std::time_t>(-1))
        return wall - LocalUtcOffset(wall);
    return static_cast<std::int64_t>(moment);
}

// The whole seconds go through UnixToLocalDateTime for the offset. The fraction is added afterward
// in days, so sub-second precision survives.
TDateTime IdNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count();
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    return UnixToLocalDateTime(whole) + (seconds - static_cast<double>(whole)) / kSecondsPerDay;
}

std::string DateTimeToHttpStr(TDateTime value) {
    const std::int64_t wall = LocalWallSeconds(value);
    const std::int64_t days = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
    const std::int64_t secs = wall - days * 86400;
    const TCivilDate date = CivilFromDays(days);
    const int weekday = WeekdayFromDays(days);
    const std::int64_t unix = LocalDateTimeToUnix(value);
    // Example: wall 3600 and unix 0 give 3600, printed as "+0100". An offset of -19800 gives 330
    // minutes, printed as "-0530".
    const std::int64_t offset = wall - unix; // local minus UTC, in seconds
    const std::int64_t offsetMinutes = (offset >= 0 ? offset : -offset) / 60;
    // Room for every field at the widest its type prints, so that no date is ever cut short.
    char text[160];
    std::snprintf(text, sizeof text, "%s, %d %s %lld %02lld:%02lld:%02lld %c%02lld%02lld",
                  kDays[static_cast<std::size_t>(weekday)], date.Day,
                  kMonths[static_cast<std::size_t>(date.Month - 1)],
                  static_cast<long long>(date.Year), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                  offset >= 0 ? '+' : '-', static_cast<long long>(offsetMinutes / 60),
                  static_cast<long long>(offsetMinutes % 60));
    return text;
}

TDateTime HttpStrToDateTime(std::string_view text) {
    // Split into words at blanks, commas and (for the RFC 850 form) dashes between letters and
    // digits; a leading "+" or "-" of a zone stays with its digits.
    std::vector<std::string_view> words;
    // A dash splits words only when it is not first, not last, and not after a blank or comma. So
    // "06-Nov-94" gives three words, while " -0500" keeps its sign.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' ||
                                   (text[i] == '-' && i + 1 < text.size() && i > 0 &&
                                    text[i - 1] != ' ' && text[i - 1] != ',')))
            ++i;
        const std::size_t start = i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t' &&
               text[i] != '-')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
        // Text of more than 16 words is refused, which bounds the work on long input.
        if (words.size() > 16)
            return 0;
    }
    // Hour starts at -1 and so must be given, as must day, month and year. Minute and second
    // default to 0.
    std::int64_t day = -1, month = -1, year = -1, hour = -1, minute = 0, second = 0;
    std::int64_t zoneSeconds = 0;
    for (std::string_view word : words) {
        // A time is 2 or 3 colon-separated pieces of 1 or 2 digits each. "8:49" gives second 0,
        // while "08:49:37:00" is refused.
        if (word.find(':') != std::string_view::npos) {
            std::int64_t parts[3] = {0, 0, 0};
            std::size_t count = 0, from = 0;
            for (;;) {
                const std::size_t colon = word.find(':', from);
                const std::string_view piece = word.substr(from, colon - from);
                if (count == 3 || !AllDigits(piece) || piece.size() > 2)
                    return 0;
                parts[count++] = ToNumber(piece);
                if (colon == std::string_view::npos)
                    break;
                from = colon + 1;
            }
            if (count < 2)
                return 0;
            hour = parts[0];
            minute = parts[1];
            second = parts[2];
        } else if ((word[0] == '+' || word[0] == '-') && word.size() == 5 &&
                   AllDigits(word.substr(1))) {
            // Example "-0130": 130 gives (1*3600 + 30*60) * -1 = -5400. The minutes part is not
            // checked to be below 60.
            const std::int64_t hhmm = ToNumber(word.substr(1));
            zoneSeconds = (hhmm / 100 * 3600 + hhmm % 100 * 60) * (word[0] == '-' ? -1 : 1);
        } else if (AllDigits(word)) {
            if (word.size() > 4)
                return 0;
            // The first number of 1 or 2 digits is the day, and the next number is the year. A
            // two-digit year below 50 becomes 20xx and any other becomes 19xx, so "94" is 1994. A
            // third number is refused.
            const std::int64_t n = ToNumber(word);
            if (day < 0 && word.size() <= 2)
                day = n;
            else if (year < 0)
                year = word.size() <= 2 ? (n < 50 ? 2000 + n : 1900 + n) : n;
            else
                return 0;
        } else {
            // A word of at least 3 letters that starts with a month or weekday abbreviation is
            // accepted, so "Sunday" and "November" pass. Any other word must be at most 3
            // characters and start with GMT, UTC or UT, or be exactly "Z"; otherwise the text
            // gives 0.
            bool known = false;
            for (std::size_t m = 0; m < kMonths.size() && !known; ++m)
                if (word.size() >= 3 && StartsWithNoCase(word, kMonths[m])) {
                    month = static_cast<std::int64_t>(m) + 1;
                    known = true;
                }
            for (std::size_t d = 0; d < kDays.size() && !known; ++d)
                known = word.size() >= 3 && StartsWithNoCase(word, kDays[d]);
            if (!known) {
                const bool utc = StartsWithNoCase(word, "GMT") || StartsWithNoCase(word, "UTC") ||
                                 StartsWithNoCase(word, "UT") || word == "Z";
                if (!utc || word.size() > 3)
                    return 0;
            }
        }
    }
    // Second may be 60 to allow a leap second. The day is checked against its month below.
    if (day < 1 || day > 31 || month < 1 || year < kMinYear || year > kMaxYear || hour < 0 ||
        hour > 23 || minute > 59 || second > 60)
        return 0;
    const std::int64_t days = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    const TCivilDate check = CivilFromDays(days);
    // Days past the end of the month do not survive the round trip: 31 Feb comes back as a March
    // date and is refused.
    if (check.Month != month || check.Day != day)
        return 0; // 31 Feb and the like
    // Subtracting the zone gives UTC, so 08:49:37 +0100 becomes 07:49:37 UTC.
    const std::int64_t unix = days * 86400 + hour * 3600 + minute * 60 + second - zoneSeconds;
    return UnixToLocalDateTime(unix);
}
