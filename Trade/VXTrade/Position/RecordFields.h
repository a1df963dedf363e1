#pragma once
// Readers of the fixed-size text fields of the broker's records that the order,
// trade and exercise records share: every field may arrive without its
// terminator, blank, or with text that is not what its name says. A field that
// does not read writes one "assert" record and gives the documented fallback,
// so a record is always booked.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace records {

template <size_t N>
std::string_view text(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Copies at most N - 1 characters and terminates.
template <size_t N, size_t M>
void copy(char (&to)[N], const char (&from)[M]) {
    std::string_view t = text(from);
    const size_t n = t.size() < N - 1 ? t.size() : N - 1;
    std::memcpy(to, t.data(), n);
    to[n] = 0;
}

// A yyyymmdd date as a number: 0 for an empty field; 0 and a record for one
// that is not eight digits.
int32_t readDate(std::string_view field);
// "hh:mm:ss" as hh*10000 + mm*100 + ss; -1 and a record when the field is
// empty, does not read as three numbers or is no time of day.
int32_t readTime(std::string_view field);
// Whether a time read by readTime lies in the night session (from 20:00).
inline bool isNightTime(int32_t hhmmss) { return hhmmss >= 200000; }

// An exchange id as the broker sends it; trailing blanks are cut with a
// record, so "SHFE " is the exchange SHFE.
std::string exchangeId(std::string_view field);

}  // namespace records
