/*
 * Turns date, clock and exchange id texts from broker records into plain values. Text of the wrong
 * form is recorded and answered with a fallback value, so the caller can go on.
 */
#include "Trade/VXTrade/Position/RecordFields.h"

#include "Include/VXLog.h"

namespace records {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// One to two digits, as "%d" reads a clock field.
bool readPart(std::string_view& s, int& out) {
    // At most two digits are taken, so in "123:00:00" the 3 is left over and the caller's test for
    // a colon fails.
    size_t n = 0;
    out = 0;
    while (n < s.size() && n < 2 && s[n] >= '0' && s[n] <= '9') out = out * 10 + (s[n++] - '0');
    if (n == 0) return false;
    s.remove_prefix(n);
    return true;
}

}  // namespace

int32_t readDate(std::string_view field) {
    if (field.empty()) return 0;
    if (field.size() != 8 || !allDigits(field)) {
        VX_ASSERT_FAIL();
        return 0;
    }
    // Eight digits reach 99999999 at most, which fits the type.
    int32_t v = 0;
    for (char c : field) v = v * 10 + (c - '0');
    return v;
}

int32_t readTime(std::string_view field) {
    int h = 0, m = 0, s = 0;
    std::string_view rest = field;
    // The comma expressions cut off the colon and yield true to keep the chain going; the first
    // part that is missing ends it.
    const bool read = readPart(rest, h) && !rest.empty() && rest[0] == ':' && (rest.remove_prefix(1), true) &&
                      readPart(rest, m) && !rest.empty() && rest[0] == ':' && (rest.remove_prefix(1), true) &&
                      readPart(rest, s) && rest.empty();
    // A time past the clock (25:61:00) is no time: sorting and night-session
    // dating would go wrong with it.
    if (!read || h > 23 || m > 59 || s > 59) {
        VX_ASSERT_FAIL();
        return -1;
    }
    // "9:05:30" gives 90530, so times of one day compare as numbers in clock order.
    return h * 10000 + m * 100 + s;
}

std::string exchangeId(std::string_view field) {
    size_t end = field.size();
    while (end > 0 && field[end - 1] == ' ') --end;
    // A field of blanks alone ends up as an empty string, also with a record.
    if (end != field.size()) VX_ASSERT_FAIL();
    return std::string(field.substr(0, end));
}

}  // namespace records
