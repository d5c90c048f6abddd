// Date-time values of the HTTP header records and their HTTP text.
//
// TDateTime counts days (with the time of day as the fraction) since 1899-12-30 00:00 in local
// time; 0 means "none". The header records keep dates this way; the text conversions below are
// the only place that knows time zones.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

using TDateTime = double;

// The current local date-time.
TDateTime IdNow();
// Local date-time <-> seconds since 1970-01-01 UTC.
TDateTime UnixToLocalDateTime(std::int64_t unixSeconds);
std::int64_t LocalDateTimeToUnix(TDateTime value);

// "Tue, 5 Mar 2024 14:03:07 +0100": weekday, day without leading zero, month, four-digit year,
// local time and the local offset from UTC at that moment.
std::string DateTimeToHttpStr(TDateTime value);

// Reads an HTTP date in any of the forms clients send ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", a numeric zone such as +0100 in
// place of GMT) and gives the local date-time; text that is not such a date gives 0 (none).
TDateTime HttpStrToDateTime(std::string_view text);
