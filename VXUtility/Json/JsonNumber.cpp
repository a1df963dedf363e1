#include "VXUtility/Json/JsonNumber.h"

#include <charconv>
#include <system_error>

#include <fmt/format.h>

namespace vxjson {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The sign of the decimal order of magnitude of a number text that is not
// zero: above 0 for values of 1 and more, otherwise 0 or below. from_chars only
// says "out of range"; this tells an overflow from an underflow.
bool orderAboveZero(std::string_view t) {
    size_t p = 0;
    if (p < t.size() && t[p] == '-') ++p;
    long long order = 0;
    bool leading = true;
    for (; p < t.size() && isDigit(t[p]); ++p) {
        if (leading && t[p] == '0') continue;
        leading = false;
        ++order;
    }
    if (p < t.size() && t[p] == '.') {
        for (++p; p < t.size() && isDigit(t[p]); ++p) {
            if (!leading) continue;
            if (t[p] != '0') leading = false;
            else --order;
        }
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        bool minus = false;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) minus = t[p++] == '-';
        long long exp = 0;
        for (; p < t.size() && isDigit(t[p]); ++p)
            if (exp < 1000000000) exp = exp * 10 + (t[p] - '0');  // saturates far beyond any double
        order += minus ? -exp : exp;
    }
    return order > 0;
}

// A plain loop: number texts are a few bytes, where find_first_of's three
// calls to memchr cost more than the scan.
bool integralText(std::string_view t) {
    for (char c : t)
        if (c == '.' || c == 'e' || c == 'E') return false;
    return true;
}

std::string_view shortened(std::string_view t) { return t.size() > 40 ? t.substr(0, 40) : t; }

}  // namespace

Number readNumber(std::string_view text) {
    Number n;
    const char* first = text.data();
    const char* last = first + text.size();
    if (integralText(text)) {
        if (!text.empty() && text[0] == '-') {
            auto r = std::from_chars(first, last, n.value.i);
            if (r.ec == std::errc() && r.ptr == last) {
                n.kind = NumberKind::SInt;
                return n;
            }
        } else {
            auto r = std::from_chars(first, last, n.value.u);
            if (r.ec == std::errc() && r.ptr == last) {
                n.kind = NumberKind::UInt;
                return n;
            }
        }
        // Beyond 64 bits: the nearest double, as for any other real.
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    if (r.ptr != last || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) {
        n.error = fmt::format("malformed number \"{}\"", shortened(text));
        return n;
    }
    if (r.ec == std::errc::result_out_of_range) {
        if (orderAboveZero(text)) {
            n.error = fmt::format("number \"{}\" is beyond the range of a double", shortened(text));
            return n;
        }
        d = !text.empty() && text[0] == '-' ? -0.0 : 0.0;  // below the smallest subnormal
    }
    n.kind = NumberKind::Real;
    n.value.d = d;
    return n;
}

}  // namespace vxjson
