#pragma once
// Free functions shared by the whole program: text conversions between wide text
// (UTF-32 wchar_t here), UTF-8 (also the system code page), UTF-16 (bytes that
// leave the process) and GB18030 (the CTP boundary); bounded formatting into
// fixed buffers; versions; yyyymmdd dates and HHMMSS times; pinyin initials.
// None of them takes a lock; the date functions read the published zone table
// of VXLocalTime.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXLocalTime.h"
#include "Include/VXLog.h"

// Characters of a fixed path buffer, terminator included.
inline constexpr size_t kMaxPath = 260;

// ---------------------------------------------------------------------------
// Encoding conversions. Invalid input never fails: a broken sequence becomes
// U+FFFD (or '?' where the target cannot hold it). Empty input gives empty output.

std::string to_utf8String(std::wstring_view text);
std::wstring to_wideFromUtf8(const char* text);  // null gives an empty string
std::wstring to_wideFromUtf8(std::string_view text);
// The system code page is UTF-8, so these are the UTF-8 conversions under their
// code-page names.
std::wstring to_wide(const char* text);  // null gives an empty string
std::wstring to_wide(std::string_view text);
std::string to_narrowString(std::wstring_view text);
// Re-encodes UTF-8 into the system code page through wide text.
std::string to_ansiFromUtf8(std::string_view text);
// The first maxBytes bytes of UTF-8 text, less a character the cut would break,
// so a byte limit never leaves half a character (which a JSON writer refuses).
// Bytes that are not UTF-8 are cut where the limit falls.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

// Writes the UTF-8 (to_narrow) or system-code-page (to_narrowA) form of `text`
// and its terminator into buf. Returns the bytes written including the
// terminator; when cap is too small, buf holds an empty text (cap > 0) and the
// return is the size needed including the terminator. A null text is empty.
size_t to_narrow(const wchar_t* text, char* buf, size_t cap);
size_t to_narrowA(const wchar_t* text, char* buf, size_t cap);
template <size_t N>
size_t to_narrow(const wchar_t* text, char (&buf)[N]) { return to_narrow(text, buf, N); }
template <size_t N>
size_t to_narrowA(const wchar_t* text, char (&buf)[N]) { return to_narrowA(text, buf, N); }

// UTF-16 for the wire and for files; lone surrogates read as U+FFFD.
std::u16string to_u16(std::wstring_view text);
std::wstring from_u16(std::u16string_view text);

// GB18030 (a superset of GBK) for CTP records, through iconv.
std::string to_gbk(std::wstring_view text);
std::wstring from_gbk(std::string_view text);

// ---------------------------------------------------------------------------
// "{}" formatting ({fmt} syntax) into fixed buffers. Writes at most cap - 1
// characters and a terminator. When the complete text needs cap or more
// characters the cut text stays and one "assert" record naming mformat is
// written. Wide patterns take wide arguments only ({fmt} does not mix types).

template <typename Char>
struct FormatResult {
    Char* out;    // the terminator after the written text
    size_t size;  // length of the complete text
};

FormatResult<char> mformat(char* buf, size_t cap, fmt::string_view pattern, fmt::format_args args);
FormatResult<wchar_t> mformat(wchar_t* buf, size_t cap, fmt::wstring_view pattern,
                              fmt::wformat_args args);

template <typename... Args>
FormatResult<char> mformat(char* buf, size_t cap, fmt::format_string<Args...> pattern,
                           Args&&... args) {
    return mformat(buf, cap, fmt::string_view(pattern),
                   fmt::format_args(fmt::make_format_args(args...)));
}
template <size_t N, typename... Args>
FormatResult<char> mformat(char (&buf)[N], fmt::format_string<Args...> pattern, Args&&... args) {
    return mformat(buf, N, fmt::string_view(pattern),
                   fmt::format_args(fmt::make_format_args(args...)));
}
template <typename... Args>
FormatResult<wchar_t> mformat(wchar_t* buf, size_t cap, fmt::wformat_string<Args...> pattern,
                              Args&&... args) {
    return mformat(buf, cap, fmt::wstring_view(pattern),
                   fmt::wformat_args(fmt::make_wformat_args(args...)));
}
template <size_t N, typename... Args>
FormatResult<wchar_t> mformat(wchar_t (&buf)[N], fmt::wformat_string<Args...> pattern,
                              Args&&... args) {
    return mformat(buf, N, fmt::wstring_view(pattern),
                   fmt::wformat_args(fmt::make_wformat_args(args...)));
}

// printf-style formatting into a path buffer: the last element is set to 0, at
// most cap - 1 characters are written. Returns the characters written, or -1
// when the text was cut (no record). Wide patterns follow glibc: "%ls" for a
// wide string argument, "%s" for a narrow one.
int formatMaxPath(char (&buf)[kMaxPath], const char* pattern, ...)
    __attribute__((format(printf, 2, 3)));
int formatMaxPathW(wchar_t (&buf)[kMaxPath], const wchar_t* pattern, ...);
int formatMaxPathW(wchar_t* buf, size_t cap, const wchar_t* pattern, ...);

// ---------------------------------------------------------------------------
// scanf with the secure conventions: every "%s", "%c" and "%[" destination is
// followed by its capacity in elements. Returns the number of fields read (EOF
// when the input ends first). A missing or too small capacity writes one
// "assert" record and stops the pattern before that field.

namespace vx::detail {
// Rewrites `pattern` for the plain C scanf: widths from the capacities. Returns
// false when the pattern had to be stopped early.
bool securePattern(const char* pattern, const size_t* caps, size_t capCount, std::string& out);

template <typename T>
auto scanDest(T&& arg) {
    if constexpr (std::is_pointer_v<std::decay_t<T>>) return std::tuple<std::decay_t<T>>(arg);
    else return std::tuple<>();
}
template <typename T>
void scanCap(T&& arg, size_t* caps, size_t& n) {
    if constexpr (std::is_integral_v<std::decay_t<T>>) caps[n++] = static_cast<size_t>(arg);
}
}  // namespace vx::detail

template <typename... Args>
int sscanfA(const char* text, const char* pattern, Args&&... args) {
    static_assert(((std::is_pointer_v<std::decay_t<Args>> || std::is_integral_v<std::decay_t<Args>>) && ...),
                  "sscanfA takes destinations (pointers) and capacities (integers)");
    if (!text || !pattern) return 0;
    size_t caps[sizeof...(Args) + 1] = {};
    size_t capCount = 0;
    (vx::detail::scanCap(args, caps, capCount), ...);
    std::string plain;
    vx::detail::securePattern(pattern, caps, capCount, plain);
    auto dests = std::tuple_cat(vx::detail::scanDest(args)...);
    return std::apply(
        [&](auto... p) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
            return std::sscanf(text, plain.c_str(), p...);
#pragma GCC diagnostic pop
        },
        dests);
}

// ---------------------------------------------------------------------------
// A program version a.b.c.d: four unsigned 16-bit parts in one 64-bit value, a
// in the top 16 bits. Compared as the number.
struct Version {
    uint64_t value = 0;

    constexpr Version() = default;
    constexpr explicit Version(uint64_t v) : value(v) {}
    constexpr Version(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
        : value((uint64_t(a) << 48) | (uint64_t(b) << 32) | (uint64_t(c) << 16) | d) {}

    // Part 0 is the most significant (a), part 3 the least (d).
    constexpr uint16_t part(int i) const {
        return (i < 0 || i > 3) ? 0 : uint16_t(value >> (16 * (3 - i)));
    }
    constexpr uint16_t major() const { return part(0); }
    constexpr uint16_t minor() const { return part(1); }
    constexpr uint16_t build() const { return part(2); }
    constexpr uint16_t revision() const { return part(3); }

    // Reads "a.b.c.d" from the left; a part without leading digits or above
    // 65535 is 0, missing parts are 0, text after the fourth part is ignored.
    void parse(const char* text);
    void parse(std::string_view text);
    static Version fromString(std::string_view text) {
        Version v;
        v.parse(text);
        return v;
    }

    std::wstring toString() const;  // "a.b.c.d"
    std::string toStringA() const;

    friend constexpr auto operator<=>(const Version&, const Version&) = default;
};

// ---------------------------------------------------------------------------
// Dates are yyyymmdd integers (year = value / 10000 as 16 bits), times of day
// HHMMSS integers; neither is validated here.

// Both read the zone table of VXLocalTime.h, never mktime.
// The local time of that day at 00:00:00 as seconds since 1970-01-01 UTC.
time_t dateToTime(uint32_t yyyymmdd);

// Instants in units of 100 ns since 1970-01-01 UTC.
using TimePoint100ns =
    std::chrono::time_point<std::chrono::system_clock,
                            std::chrono::duration<int64_t, std::ratio<1, 10000000>>>;
// The instant of a local date and time in the machine's current time zone.
TimePoint100ns zonedTimeFromDateTime(uint32_t yyyymmdd, uint32_t hhmmss);

// Moves a date by a signed number of days (proleptic Gregorian). The overloads
// taking a modifiable date update it in place; all return the new date.
uint32_t addDays(uint32_t& yyyymmdd, int days);
int32_t addDays(int32_t& yyyymmdd, int days);
uint32_t addDays(const uint32_t& yyyymmdd, int days);
int32_t addDays(const int32_t& yyyymmdd, int days);

// 0 for Sunday, 1 for Monday ... 6 for Saturday.
int dayOfWeek(int year, int month, int day);

// ---------------------------------------------------------------------------
// Pinyin initials for searching: ASCII stays, full-width digits and letters fold
// to ASCII (letters upper case), CJK U+4E00..U+9FA5 give the upper-case first
// letter of their reading, everything else is dropped.

// Writes at most cap - 1 characters and a terminator; returns the characters
// written. A null buffer or cap 0 does nothing; a null text gives "".
size_t pinyinInitials(const wchar_t* text, wchar_t* out, size_t cap);
size_t pinyinInitials(std::wstring_view text, wchar_t* out, size_t cap);
template <size_t N>
size_t pinyinInitials(std::wstring_view text, wchar_t (&out)[N]) {
    return pinyinInitials(text, out, N);
}
// The same with ASCII letters upper-cased too, without a length limit.
std::wstring pinyinInitialsString(const wchar_t* text);
std::wstring pinyinInitialsString(std::wstring_view text);
