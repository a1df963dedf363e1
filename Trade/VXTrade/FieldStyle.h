#pragma once
// Rendering of report values: the one place that turns a FieldValue into the
// text and colour a grid cell draws.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldValue.h"

// Value texts and colours shared by every grid, label and panel. Buffers hold
// ItemTextColor::kBufChars (256) characters; the number texts go through
// mformat, which cuts at 255 with an "assert" record. Decimals 16 means "open":
// six decimals, trimmed. A value is invalid beyond ±1e18, when not finite, or
// when it is the not-yet-known marker ±DBL_MIN; 0 is valid. Locale-independent,
// no allocation except toTextPrice's string. Any thread.

// The number with trailing decimal zeros (and a bare point) cut; "-0" becomes "0".
void toTextDouble(wchar_t* buf, double value, uint8_t decimals);
// The number with exactly `decimals` decimals; no validity test.
void toTextFixed(wchar_t* buf, double value, uint8_t decimals);
// "--" for an invalid value, else the number trimmed as toTextDouble does.
std::wstring toTextPrice(double value, uint8_t decimals);
// "..." for the not-yet-known marker, "--" for another invalid value (constant
// texts), else toTextDouble (toTextValueFixed: toTextFixed) into the buffer.
const wchar_t* toTextValue(double value, uint8_t decimals, wchar_t* buf);
const wchar_t* toTextValueFixed(double value, uint8_t decimals, wchar_t* buf);
wchar_t* toTextInt(uint32_t value, wchar_t* buf);
// "--" for 0.
const wchar_t* toTextIntOrDash(uint32_t value, wchar_t* buf);
// Local "HH:MM:SS"; 0 gives the empty text.
const wchar_t* toTextTime(int64_t seconds, wchar_t* buf);
// Local "YYYY-MM-DD HH:MM:SS"; 0 is the epoch.
wchar_t* toTextDateTime(int64_t seconds, wchar_t* buf);

// Up at or above 2^-52, down at or below -2^-52, neutral between; an invalid
// value leaves the colour as it is.
void getValueColor(double value, uint32_t& color);
// Neutral when either is invalid or they are within 1e-6; else up when the
// value is the greater, down when it is the smaller.
void getCompareColor(double value, double reference, uint32_t& color);
uint32_t getCompareColorEx(double value, double reference);

// A price with its decimals in "{}" patterns: "--" when invalid (no width or
// fill); the pattern's own precision and type win, else the decimals and 'f'
// ('g' for open decimals). The value is rounded to six decimals first.
struct DecimalPrice {
    double value = 0;
    uint8_t decimals = kPlainDecimals;
};

// A time of day as HHMMSS; -1 is "no time" and prints "--". No wrap at 24 hours.
struct ClockTime {
    int32_t hhmmss = -1;
};

// 32-bit integers of log texts, printed as plain decimals with the pattern's
// width, fill, sign and alignment.
struct LogInt {
    int32_t value = 0;
};
struct LogUInt {
    uint32_t value = 0;
};

class FieldStyle {
public:
    static constexpr size_t kBufChars = ItemTextColor::kBufChars;

    // The text to draw: the caller's buffer (256 characters), a constant or the
    // value's own text; never null. Type 0 gives the empty text; a type code
    // without a kind gives "--" and a record. Types with their own
    // colour overwrite `color`; the others leave it as it is.
    static const wchar_t* toText(const FieldValue& value, wchar_t* buf, uint32_t& color);

    // Direction ('0' buy, '1' sell) with an offset flag ('0' opens, others
    // close) as the long/short text: "买多", "卖空", "平空", "平多", coloured
    // up for buys and down for sells. Another direction gives "" (colour kept)
    // and a record; an offset below '0' a record and counts as a close.
    static const wchar_t* toTextLS(char direction, char offset, uint32_t& color);

    // Option position side: '0' "权利", '1' "义务"; anything else empty with a record.
    static const wchar_t* toOptDirType(char side);

    // Names of log type ids (type 36) and texts of spread position states (type
    // 47) belong to the log records and the spread positions, which register
    // them here. Without a lookup a log type shows its number and a state nothing.
    using LogTypeNameLookup = std::function<const wchar_t*(int32_t logType)>;
    using ArbPosStateLookup = std::function<const wchar_t*(uint8_t state)>;
    static void setLogTypeNameLookup(LogTypeNameLookup lookup);
    static void setArbPosStateLookup(ArbPosStateLookup lookup);
};

namespace vx::detail {
// The options of a "{:…}" pattern kept as text, so a formatter can write
// through a pattern of its own; nested arguments ("{:{}}") are not kept.
struct SpecText {
    static constexpr size_t kMax = 24;
    wchar_t text[kMax + 1] = {};
    size_t size = 0;
    bool hasPrecision = false;
    bool hasType = false;

    template <class ParseContext>
    constexpr auto parse(ParseContext& ctx) {
        auto it = ctx.begin();
        bool nested = false;
        while (it != ctx.end() && *it != '}') {
            if (*it == '{') nested = true;
            if (size < kMax) text[size++] = static_cast<wchar_t>(*it);
            ++it;
        }
        if (nested || size == kMax) size = 0;
        text[size] = 0;
        // A fill character may be '.', so skip fill and alignment first.
        size_t from = 0;
        auto isAlign = [](wchar_t c) { return c == '<' || c == '>' || c == '^'; };
        if (size >= 2 && isAlign(text[1])) from = 2;
        else if (size >= 1 && isAlign(text[0])) from = 1;
        for (size_t i = from; i < size; ++i)
            if (text[i] == '.') hasPrecision = true;
        if (size > from) {
            const wchar_t last = text[size - 1];
            hasType = last == 'f' || last == 'F' || last == 'g' || last == 'G' || last == 'e' || last == 'E' ||
                      last == 'a' || last == 'A';
        }
        return it;
    }
};

// "{:" + the kept options + a precision ("{}") and a type where the pattern
// gave none + "}" into `pattern` (SpecText::kMax + 8 characters); the length.
size_t decimalPricePattern(const SpecText& spec, uint8_t decimals, wchar_t* pattern);
}  // namespace vx::detail

template <>
struct fmt::formatter<DecimalPrice, wchar_t> : vx::detail::SpecText {
    template <class FormatContext>
    auto format(const DecimalPrice& p, FormatContext& ctx) const {
        if (!isValidNumber(p.value)) {
            const wchar_t* dash = INVALID_TEXT;
            return std::copy(dash, dash + 2, ctx.out());
        }
        const double rounded = std::round(p.value * 1e6) / 1e6;
        wchar_t pattern[kMax + 8];
        const size_t n = vx::detail::decimalPricePattern(*this, p.decimals, pattern);
        const int precision = p.decimals > kPlainDecimals ? kPlainDecimals : p.decimals;
        return fmt::vformat_to(ctx.out(), fmt::wstring_view(pattern, n), fmt::make_wformat_args(rounded, precision));
    }
};

template <>
struct fmt::formatter<ClockTime, wchar_t> {
    template <class ParseContext>
    constexpr auto parse(ParseContext& ctx) {
        auto it = ctx.begin();
        while (it != ctx.end() && *it != '}') ++it;
        return it;
    }
    template <class FormatContext>
    auto format(const ClockTime& t, FormatContext& ctx) const {
        if (t.hhmmss == -1) {
            const wchar_t* dash = INVALID_TEXT;
            return std::copy(dash, dash + 2, ctx.out());
        }
        const uint32_t v = static_cast<uint32_t>(t.hhmmss);
        return fmt::format_to(ctx.out(), L"{:02d}:{:02d}:{:02d}", v / 10000 % 256, v / 100 % 100, v % 100);
    }
};

template <>
struct fmt::formatter<LogInt, wchar_t> : fmt::formatter<int32_t, wchar_t> {
    template <class FormatContext>
    auto format(const LogInt& v, FormatContext& ctx) const {
        return fmt::formatter<int32_t, wchar_t>::format(v.value, ctx);
    }
};

template <>
struct fmt::formatter<LogUInt, wchar_t> : fmt::formatter<uint32_t, wchar_t> {
    template <class FormatContext>
    auto format(const LogUInt& v, FormatContext& ctx) const {
        return fmt::formatter<uint32_t, wchar_t>::format(v.value, ctx);
    }
};
