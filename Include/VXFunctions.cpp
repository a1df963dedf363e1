/*
 * Converts text between wide strings, UTF-8, UTF-16 and GB18030, formats into bounded buffers,
 * limits scanf patterns, parses versions, and works out dates and pinyin initials. A wchar_t is
 * taken as one whole code point, so UTF-16 pairs are split and joined only in the two conversions
 * that deal with them. Malformed text is replaced character by character instead of failing the
 * whole conversion. Functions that fill a caller's buffer terminate it whenever it has room for a
 * terminator, also when they report failure. The only state kept between calls is the iconv
 * descriptors, one per thread and direction.
 */
#include "Include/VXFunctions.h"

#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

// Generated at build time from ICU (tools/gen/gen_pinyin.cpp).
#include "PinyinTable.inc"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Excludes surrogates and values above U+10FFFF. A negative wchar_t cast to char32_t turns into a
// huge value and is excluded too.
bool isScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Decodes one UTF-8 sequence at s[i] (i < n) and advances i. A broken
// sequence gives U+FFFD and consumes its valid prefix (at least one byte), so no
// byte past n is read.
char32_t decodeUtf8(const unsigned char* s, size_t n, size_t& i) {
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 80 to BF are continuation bytes, C0 and C1 could only start overlong forms, and F5 to FF
    // would pass U+10FFFF. All of them reach the last branch, which consumes one byte and gives
    // one U+FFFD.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        ++i;
        return kReplacement;
    }
    ++i;
    // Each further byte adds six bits: E4 BD A0 builds 0x4, then 0x13D, then 0x4F60.
    for (size_t k = 1; k < len; ++k) {
        if (i >= n) return kReplacement;
        const unsigned char b = s[i];
        // The unexpected byte is left unconsumed so that it can start the next character: E4 BD 41
        // gives U+FFFD and then 'A'.
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return kReplacement;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Must agree with encodeUtf8 for every input, the replacement included. Callers size their buffers
// from this length and encodeUtf8 checks no bounds, so a difference would write past the end.
size_t utf8Length(char32_t c) {
    if (!isScalar(c)) c = kReplacement;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Appends the UTF-8 form of c (U+FFFD for a value that is no scalar) at out.
char* encodeUtf8(char32_t c, char* out) {
    if (!isScalar(c)) c = kReplacement;
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

size_t utf8Size(std::wstring_view text) {
    size_t n = 0;
    for (wchar_t c : text) n += utf8Length(char32_t(c));
    return n;
}

// One iconv descriptor per thread and direction; iconv_open is costly and a
// descriptor must not be shared between threads.
class IconvHandle {
public:
    // A failed open is logged here once. The handle then stays invalid for the life of its thread,
    // because the conversions below create it only once and do not retry.
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            VXLOG_ERR("iconv_open({}, {}) failed: {}", to, from, std::strerror(errno));
    }
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Needs a valid handle. The reset matters because the descriptor is reused: a conversion that
    // stopped midway must not influence the next one.
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

// GB18030 extends GBK, so GBK text reads the same, while characters GBK lacks are written as
// four-byte sequences.
constexpr const char* kGbkCharset = "GB18030";
constexpr const char* kWideCharset = "WCHAR_T";

}  // namespace

// ---------------------------------------------------------------------------
// Encoding conversions

std::string to_utf8String(std::wstring_view text) {
    // Measured first, then written, so the string is allocated once at its exact size.
    std::string out(utf8Size(text), '\0');
    char* p = out.data();
    for (wchar_t c : text) p = encodeUtf8(char32_t(c), p);
    return out;
}

std::wstring to_wideFromUtf8(const char* text) {
    return text ? to_wideFromUtf8(std::string_view(text)) : std::wstring();
}

std::wstring to_wideFromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    // The loop has no step of its own: decodeUtf8 advances i by at least one byte per call, which
    // ends the loop and keeps the result within the reserved length.
    for (size_t i = 0; i < text.size();) out.push_back(wchar_t(decodeUtf8(s, text.size(), i)));
    return out;
}

// Cuts to at most maxBytes without splitting a character. With two three-byte characters (6
// bytes), a limit of 5 finds one continuation byte before the cut and the lead at 3; that
// character needs 3 bytes but only 2 fit, so 3 bytes are kept.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Continuation bytes just before the cut, at most three of them.
    size_t tail = 0;
    while (tail < 3 && tail < maxBytes && (byte(maxBytes - 1 - tail) & 0xC0) == 0x80) ++tail;
    // Covers maxBytes 0 and a prefix made only of continuation bytes. There is no lead byte to
    // look at, and the subtraction below would wrap around.
    if (tail == maxBytes) return text.substr(0, maxBytes);
    const size_t lead = maxBytes - 1 - tail;
    const unsigned char c = byte(lead);
    // Length promised by the lead byte. A byte that is no lead counts as 1, so malformed text is
    // simply cut at maxBytes.
    const size_t length = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return text.substr(0, length > tail + 1 ? lead : maxBytes);
}

std::wstring to_wide(const char* text) { return to_wideFromUtf8(text); }
std::wstring to_wide(std::string_view text) { return to_wideFromUtf8(text); }
std::string to_narrowString(std::wstring_view text) { return to_utf8String(text); }
// The target is UTF-8 as well, so well-formed text comes back unchanged and the round trip only
// turns broken sequences into U+FFFD.
std::string to_ansiFromUtf8(std::string_view text) { return to_utf8String(to_wideFromUtf8(text)); }

// Returns the bytes needed with the terminator, whether or not they fit, so a call with a null
// buffer measures. A result above cap means nothing was converted.
size_t to_narrow(const wchar_t* text, char* buf, size_t cap) {
    const std::wstring_view view = text ? std::wstring_view(text) : std::wstring_view();
    const size_t need = utf8Size(view) + 1;
    // A short buffer gets an empty text, not a cut one that could pass for complete.
    if (!buf || cap < need) {
        if (buf && cap > 0) buf[0] = '\0';
        return need;
    }
    char* p = buf;
    for (wchar_t c : view) p = encodeUtf8(char32_t(c), p);
    *p = '\0';
    return need;
}

size_t to_narrowA(const wchar_t* text, char* buf, size_t cap) { return to_narrow(text, buf, cap); }

std::u16string to_u16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = char32_t(w);
        if (!isScalar(c)) c = kReplacement;
        if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600,
            // giving D83D and DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 | (c >> 10)));
            out.push_back(char16_t(0xDC00 | (c & 0x3FF)));
        }
    }
    return out;
}

std::wstring from_u16(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0xD800 || u > 0xDFFF) {
            out.push_back(wchar_t(u));
        } else if (u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Reverses the split in to_u16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            // The extra step of i skips the low half; a half without its partner becomes U+FFFD.
            out.push_back(wchar_t(0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(wchar_t(kReplacement));
        }
    }
    return out;
}

// Gives an empty string when the converter could not be opened, the same result as for empty
// input.
std::string to_gbk(std::wstring_view text) {
    if (text.empty()) return {};
    thread_local IconvHandle conv(kGbkCharset, kWideCharset);
    if (!conv.valid()) return {};
    // GB18030 holds every scalar value; anything else becomes '?'.
    std::wstring clean(text);
    for (wchar_t& c : clean)
        if (!isScalar(char32_t(c))) c = L'?';
    // A GB18030 character takes at most four bytes, so the output cannot run out of room.
    std::string out(clean.size() * 4, '\0');
    char* in = reinterpret_cast<char*>(clean.data());
    size_t inLeft = clean.size() * sizeof(wchar_t);
    char* o = out.data();
    size_t outLeft = out.size();
    iconv_t cd = conv.get();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        // Only an unconvertible character is bridged, with '?' and a step of one wchar_t. Any
        // other error ends the loop, and what was converted so far is returned.
        if (errno != EILSEQ || outLeft == 0) {
            VXLOG_WARN("to_gbk: iconv stopped: {}", std::strerror(errno));
            break;
        }
        *o++ = '?';
        --outLeft;
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
    }
    out.resize(size_t(o - out.data()));
    return out;
}

std::wstring from_gbk(std::string_view text) {
    if (text.empty()) return {};
    thread_local IconvHandle conv(kWideCharset, kGbkCharset);
    if (!conv.valid()) return {};
    // Every character takes at least one byte, so text.size() characters suffice.
    std::wstring out(text.size(), L'\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(wchar_t);
    iconv_t cd = conv.get();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        if (outLeft < sizeof(wchar_t)) break;  // cannot happen: one byte, at most one character
        // Read errno before anything else can change it. EILSEQ is a bad sequence in the middle
        // and the loop goes on; otherwise the input ends inside a character, which gives one final
        // U+FFFD.
        const bool broken = errno == EILSEQ;
        *reinterpret_cast<wchar_t*>(o) = wchar_t(kReplacement);
        o += sizeof(wchar_t);
        outLeft -= sizeof(wchar_t);
        if (!broken) break;  // an incomplete sequence at the end
        // Skips a single byte, so the bytes after it get their own chance: FF 41 gives U+FFFD and
        // 'A'.
        ++in;
        --inLeft;
    }
    out.resize(size_t(o - reinterpret_cast<char*>(out.data())) / sizeof(wchar_t));
    return out;
}

// ---------------------------------------------------------------------------
// Bounded formatting

namespace {

// Returns the end of the written text and the length the full text would have had. With cap 5 and
// the text "abcdef", four characters are stored, end is buf + 4 and size is 6.
template <typename Char, typename View, typename ArgsT>
FormatResult<Char> formatInto(Char* buf, size_t cap, View pattern, ArgsT args) {
    if (!buf || cap == 0) {
        VX_ASSERT_FAIL();
        return {buf, 0};
    }
    size_t size = 0;
    Char* end = buf;
    try {
        const auto r = fmt::vformat_to_n(buf, cap - 1, pattern, args);
        size = r.size;
        end = r.out;
    } catch (const std::exception& e) {
        VXLOG_ERR("mformat: {}", e.what());
        // Formatting may have written a part before it threw; moving end back to the start makes
        // the result an empty text of size 0.
        end = buf;
    }
    *end = Char(0);
    return {end, size};
}

}  // namespace

FormatResult<char> mformat(char* buf, size_t cap, fmt::string_view pattern, fmt::format_args args) {
    FormatResult<char> r = formatInto<char>(buf, cap, pattern, args);
    // A size of cap or more means the text was cut, which is recorded while the cut text stays
    // usable. The cap test avoids a second record for a zero capacity, already reported in
    // formatInto.
    if (cap > 0 && r.size >= cap) VX_ASSERT_FAIL();
    return r;
}

FormatResult<wchar_t> mformat(wchar_t* buf, size_t cap, fmt::wstring_view pattern,
                              fmt::wformat_args args) {
    FormatResult<wchar_t> r = formatInto<wchar_t>(buf, cap, pattern, args);
    if (cap > 0 && r.size >= cap) VX_ASSERT_FAIL();
    return r;
}

int formatMaxPath(char (&buf)[kMaxPath], const char* pattern, ...) {
    buf[kMaxPath - 1] = '\0';
    if (!pattern) {
        buf[0] = '\0';
        return 0;
    }
    va_list ap;
    va_start(ap, pattern);
    const int n = std::vsnprintf(buf, kMaxPath, pattern, ap);
    va_end(ap);
    if (n < 0) {
        buf[0] = '\0';
        return -1;
    }
    // vsnprintf returns the full length, so a cut text shows as n >= kMaxPath. The caller gets -1,
    // but the terminated beginning stays in buf.
    return size_t(n) >= kMaxPath ? -1 : n;
}

namespace {

// glibc's vswprintf gives -1 both for a cut text and for an encoding error and
// leaves the buffer unterminated, so the text is formatted whole first.
int vformatWide(wchar_t* buf, size_t cap, const wchar_t* pattern, va_list ap) {
    if (!buf || cap == 0) return -1;
    buf[cap - 1] = L'\0';
    buf[0] = L'\0';
    if (!pattern) return 0;
    wchar_t* text = nullptr;
    size_t len = 0;
    FILE* f = open_wmemstream(&text, &len);
    if (!f) return -1;
    const int n = std::vfwprintf(f, pattern, ap);
    // Closing the stream brings text and len up to date, so neither may be read before this. The
    // memory then belongs to this function and is freed below, also after a failed format.
    std::fclose(f);
    int result = -1;
    if (n >= 0 && text) {
        // With cap 4, "abc" is kept whole and gives 3; "abcdef" leaves "abc" in the buffer and
        // gives -1.
        const size_t keep = len < cap - 1 ? len : cap - 1;
        std::wmemcpy(buf, text, keep);
        buf[keep] = L'\0';
        result = len < cap ? int(len) : -1;
    }
    std::free(text);
    return result;
}

}  // namespace

int formatMaxPathW(wchar_t (&buf)[kMaxPath], const wchar_t* pattern, ...) {
    va_list ap;
    va_start(ap, pattern);
    const int n = vformatWide(buf, kMaxPath, pattern, ap);
    va_end(ap);
    return n;
}

int formatMaxPathW(wchar_t* buf, size_t cap, const wchar_t* pattern, ...) {
    va_list ap;
    va_start(ap, pattern);
    const int n = vformatWide(buf, cap, pattern, ap);
    va_end(ap);
    return n;
}

// ---------------------------------------------------------------------------
// sscanfA pattern rewriting

bool vx::detail::securePattern(const char* pattern, const size_t* caps, size_t capCount,
                               std::string& out) {
    // Gives each string conversion a width that fits its destination; caps lists the capacities in
    // the order of those destinations. With caps 8 and 4, "%d %s %9[^,]" becomes "%d %7s %3[^,]".
    // After a false result, out holds only the part rewritten so far and must not be used.
    out.clear();
    size_t nextCap = 0;
    const char* p = pattern;
    while (*p) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.append("%%");
            ++p;
            continue;
        }
        const bool suppressed = *p == '*';
        if (suppressed) ++p;
        size_t width = 0;
        bool hasWidth = false;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + size_t(*p - '0');
            hasWidth = true;
            ++p;
        }
        const char* lengthStart = p;
        while (*p && std::strchr("hljztLq", *p)) ++p;
        const std::string length(lengthStart, p);
        const char conv = *p;
        // A conversion cut off by the end of the pattern is copied as it stands, and the result is
        // still true.
        if (!conv) {
            out.append(start, p);
            break;
        }
        ++p;
        std::string set;
        if (conv == '[') {
            // The set runs to the next ']', one right after "[" or "[^" included.
            const char* s = p;
            if (*s == '^') ++s;
            if (*s == ']') ++s;
            while (*s && *s != ']') ++s;
            if (!*s) {
                out.append(start, s);
                break;
            }
            set.assign(p, s + 1);
            p = s + 1;
        }
        const bool sized = conv == 's' || conv == 'c' || conv == '[';
        // Numbers store no text and a suppressed conversion has no destination, so neither may
        // take an entry of caps; doing so would shift the capacities of all later strings.
        if (!sized || suppressed) {
            out.append(start, p);
            continue;
        }
        if (nextCap >= capCount) {
            VX_ASSERT_FAIL();  // a string destination without its capacity
            return false;
        }
        const size_t cap = caps[nextCap++];
        // %s and %[ need room for the terminator; %c writes exactly width characters.
        const size_t room = conv == 'c' ? cap : (cap > 0 ? cap - 1 : 0);
        // No width can express this case, since even an empty string needs its terminator:
        // capacity 1 for %s or %[ is refused, while %c accepts it.
        if (room == 0) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (!hasWidth) width = conv == 'c' ? 1 : room;
        // A width in the pattern may only shrink: one that is smaller than the room is kept.
        if (width > room) width = room;
        out.push_back('%');
        out.append(std::to_string(width));
        out.append(length);
        out.push_back(conv);
        out.append(set);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Version

void Version::parse(const char* text) {
    if (!text) {
        value = 0;
        return;
    }
    parse(std::string_view(text));
}

// Packs up to four parts of 16 bits, the first one highest, so values compare as numbers in
// version order. "1.2.3" gives 0x0001000200030000. Missing parts count as 0 and a fifth part is
// ignored.
void Version::parse(std::string_view text) {
    value = 0;
    size_t pos = 0;
    for (int i = 0; i < 4 && pos <= text.size(); ++i) {
        const size_t dot = text.find('.', pos);
        const std::string_view part =
            text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        uint32_t v = 0;
        bool digits = false;
        for (char c : part) {
            if (c < '0' || c > '9') break;
            digits = true;
            v = v * 10 + uint32_t(c - '0');
            // Stopping here keeps v from overflowing on long digit runs; such a part then counts
            // as 0. Text after the digits is ignored, so "3beta" counts as 3.
            if (v > 0xFFFF) break;
        }
        if (digits && v <= 0xFFFF) value |= uint64_t(v) << (16 * (3 - i));
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
}

std::wstring Version::toString() const {
    return fmt::format(L"{}.{}.{}.{}", major(), minor(), build(), revision());
}

std::string Version::toStringA() const {
    return fmt::format("{}.{}.{}.{}", major(), minor(), build(), revision());
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {

// Goes through a day count, which takes care of month lengths and leap years: 20240228 plus 2
// gives 20240301. The month must be 1 to 12, otherwise the conversion to sys_days is unspecified.
int64_t shiftDate(int64_t yyyymmdd, int days) {
    using namespace std::chrono;
    const year_month_day ymd{year(int(uint16_t(yyyymmdd / 10000))),
                             month(unsigned(yyyymmdd / 100 % 100)),
                             day(unsigned(yyyymmdd % 100))};
    const year_month_day r{sys_days(ymd) + std::chrono::days(days)};
    return int64_t(int(r.year())) * 10000 + unsigned(r.month()) * 100 + unsigned(r.day());
}

}  // namespace

time_t dateToTime(uint32_t yyyymmdd) {
    return time_t(localToEpoch(uint16_t(yyyymmdd / 10000), int(yyyymmdd / 100 % 100), int(yyyymmdd % 100), 0, 0, 0));
}

TimePoint100ns zonedTimeFromDateTime(uint32_t yyyymmdd, uint32_t hhmmss) {
    // Times past 24:00 carry into the next day.
    const int64_t t = localToEpoch(uint16_t(yyyymmdd / 10000), int(yyyymmdd / 100 % 100), int(yyyymmdd % 100),
                                   int(hhmmss / 10000), int(hhmmss / 100 % 100), int(hhmmss % 100));
    // One second is 10,000,000 units of 100 ns.
    return TimePoint100ns(TimePoint100ns::duration(t * 10000000));
}

// Overload resolution picks this form for a variable that is not const and changes it in place,
// even when the caller only wants the result.
uint32_t addDays(uint32_t& yyyymmdd, int days) {
    yyyymmdd = uint32_t(shiftDate(yyyymmdd, days));
    return yyyymmdd;
}

int32_t addDays(int32_t& yyyymmdd, int days) {
    yyyymmdd = int32_t(shiftDate(uint32_t(yyyymmdd), days));
    return yyyymmdd;
}

// Chosen for const variables and temporaries; the argument keeps its value.
uint32_t addDays(const uint32_t& yyyymmdd, int days) { return uint32_t(shiftDate(yyyymmdd, days)); }

int32_t addDays(const int32_t& yyyymmdd, int days) {
    return int32_t(shiftDate(uint32_t(yyyymmdd), days));
}

// Returns 0 for Sunday to 6 for Saturday. For 2024-03-15 the sum is 2 + 24 + 6 + 5 + 15 - 40 = 12,
// and 12 % 7 = 5, a Friday.
int dayOfWeek(int year, int month, int day) {
    // Zeller's congruence; January and February count as months 13 and 14.
    if (month < 3) {
        month += 12;
        --year;
    }
    const int k = year % 100;
    const int j = year / 100;
    int h = ((13 * month - 27) / 5 + k + k / 4 + j / 4 + day - 2 * j) % 7;
    // The remainder takes the sign of the sum: 2000-03-01 gives -32, then -4, and 3 after this
    // step, a Wednesday.
    if (h < 0) h += 7;
    return h;
}

// ---------------------------------------------------------------------------
// Pinyin initials

namespace {

constexpr wchar_t kHanFirst = 0x4E00;
constexpr wchar_t kHanLast = 0x9FA5;
// The table is indexed by c - kHanFirst without a further check, so a table that does not match
// the range must fail the build. The subtracted 1 is its extra last element.
static_assert(sizeof(kPinyinTable) - 1 == size_t(kHanLast - kHanFirst + 1));

// The initial of one character, 0 for a character that gives nothing.
wchar_t initialOf(wchar_t c, bool upperAscii) {
    if (c >= 0 && c < 128) return (upperAscii && c >= L'a' && c <= L'z') ? c - L'a' + L'A' : c;
    // Full-width digits and letters become ASCII. The letters come out in upper case whatever
    // upperAscii says.
    if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10 + L'0';
    if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + L'A';
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0xFF41 + L'A';
    if (c >= kHanFirst && c <= kHanLast) return wchar_t(kPinyinTable[c - kHanFirst]);
    return 0;
}

}  // namespace

size_t pinyinInitials(const wchar_t* text, wchar_t* out, size_t cap) {
    return pinyinInitials(text ? std::wstring_view(text) : std::wstring_view(), out, cap);
}

// Keeps the case of ASCII letters, unlike pinyinInitialsString. Returns the characters written
// without the terminator; a result too long for cap is cut silently.
size_t pinyinInitials(std::wstring_view text, wchar_t* out, size_t cap) {
    if (!out || cap == 0) return 0;
    size_t n = 0;
    for (wchar_t c : text) {
        // Keeps one place for the terminator: cap 3 holds two initials.
        if (n + 1 >= cap) break;
        // A NUL inside the view ends the text as it would a C string.
        if (c == 0) break;
        if (const wchar_t i = initialOf(c, false)) out[n++] = i;
    }
    out[n] = 0;
    return n;
}

std::wstring pinyinInitialsString(const wchar_t* text) {
    return text ? pinyinInitialsString(std::wstring_view(text)) : std::wstring();
}

std::wstring pinyinInitialsString(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    // A NUL inside the view yields no initial and is passed over, so the text after it still
    // counts, whereas the buffer form stops there.
    for (wchar_t c : text)
        if (const wchar_t i = initialOf(c, true)) out.push_back(i);
    return out;
}
