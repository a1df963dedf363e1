/*
 * Turns tagged FieldValue objects and raw numbers or times into the text and colour a grid cell
 * draws. FieldStyle::toText switches on the type code and hands each kind to a helper or a text
 * table, while the free toText functions take raw values; real numbers from both routes end in
 * numberText, so they look alike everywhere. The result may be the caller's buffer, a constant or
 * the value's own text, so callers must draw the returned pointer and not the buffer. The state
 * kept here is two lookup hooks in atomic shared pointers, which lets a lookup be replaced while
 * another thread renders.
 */
#include "Trade/VXTrade/FieldStyle.h"

#include <atomic>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLocalTime.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/OrderType.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "Trade/VXTrade/TradeViewType.h"

namespace {

// Writers below take the buffer size on trust: a caller's buffer must hold this many characters,
// terminator included.
constexpr size_t kBuf = FieldStyle::kBufChars;
// Amounts within this distance of 0 show in the neutral colour.
constexpr double kSignEpsilon = 2.220446049250313e-16;
// Prices closer than this compare as equal.
constexpr double kCompareEpsilon = 1e-6;

// The static sits inside a template, so each lookup type gets a slot of its own, built on first
// use. A slot holds null until a lookup is registered.
template <class T>
std::atomic<std::shared_ptr<const T>>& hookSlot() {
    static std::atomic<std::shared_ptr<const T>> slot;
    return slot;
}

// "-0", "-0.00": a value that rounds to zero shows without its sign.
void dropNegativeZero(wchar_t* buf) {
    if (buf[0] != L'-') return;
    // A digit other than zero keeps the sign: "-0.01" stops at the 1, while "-0.00" runs to the
    // end and loses its minus.
    for (const wchar_t* p = buf + 1; *p; ++p)
        if (*p != L'0' && *p != L'.') return;
    // The length still counts the minus, so the move takes the terminator along: for "-0.00" it is
    // five characters, "0.00" and the closing zero.
    std::wmemmove(buf, buf + 1, std::wcslen(buf));
}

void trimZeros(wchar_t* buf) {
    // Without a point the zeros are significant: "100" must not become "1".
    if (!std::wcschr(buf, L'.')) return;
    size_t n = std::wcslen(buf);
    while (n > 0 && buf[n - 1] == L'0') buf[--n] = 0;
    // "5.000" has become "5." by now and ends as "5"; "1.250" stopped at "1.25" and has no bare
    // point to cut.
    if (n > 0 && buf[n - 1] == L'.') buf[--n] = 0;
}

// The one form of every number text: exactly `decimals` decimals, or with the
// open marker (or anything beyond it) six decimals trimmed, never the binary
// noise of a longer form; trimmed on request; a value that rounds to zero
// without its sign; no number ("nan", "inf", the largest double that marks an
// unset price, anything past the value limit) as the dash.
const wchar_t* numberText(wchar_t* buf, double d, uint8_t decimals, bool trim) {
    // NaN compares false with the limit, so the range test alone would let it through.
    if (!std::isfinite(d) || std::fabs(d) > VALUE_LIMIT) {
        std::wcscpy(buf, INVALID_TEXT);
        return buf;
    }
    // 0.1 + 0.2 in open form becomes "0.300000" and then "0.3", without the stray digits of the
    // binary value.
    if (decimals >= kPlainDecimals) {
        decimals = 6;
        trim = true;
    }
    mformat(buf, kBuf, L"{:.{}f}", d, static_cast<int>(decimals));
    if (trim) trimZeros(buf);
    // The sign is judged on the finished text because rounding decides it: -0.004 with two
    // decimals is first "-0.00" and only then "0.00".
    dropNegativeZero(buf);
    return buf;
}

// Both bounds are inclusive and the gap between them is neutral. Callers rule out invalid values
// first, since NaN would fail both comparisons and come out neutral.
void signColor(double d, uint32_t& color) {
    TradeThemeColors theme = tradeThemeColors();
    if (d >= kSignEpsilon) color = theme.up;
    else if (d <= -kSignEpsilon) color = theme.down;
    else color = theme.neutral;
}

// Types 10 to 13: "..." while not yet known, "--" when invalid.
const wchar_t* priceText(const FieldValue& f, wchar_t* buf, uint32_t& color, bool trim, bool signColored) {
    double d = f.getDouble();
    // The marker is itself an invalid number, so it has to be tested first or it would show as
    // "--". Both early returns leave the colour as the caller set it.
    if (isNotYetValue(d)) return L"...";
    if (!isValidNumber(d)) return INVALID_TEXT;
    // The colour follows the raw amount and not the rounded text: 0.001 with two decimals reads
    // "0.00" but is coloured up.
    if (signColored) signColor(d, color);
    return numberText(buf, d, f.getDecimals(), trim);
}

// Cuts at 255 characters and adds the terminator itself, so the view need not be terminated.
const wchar_t* copyText(wchar_t* buf, std::wstring_view text) {
    size_t n = std::min(text.size(), kBuf - 1);
    std::wmemcpy(buf, text.data(), n);
    buf[n] = 0;
    return buf;
}

const wchar_t* timeText(const FieldValue& f, wchar_t* buf) {
    std::tm tm{};
    // A refused time returns a constant and leaves the buffer unwritten.
    if (!toLocalTm(f.getSeconds(), tm)) {
        VX_ASSERT_FAIL();
        return L"";
    }
    switch (f.getType()) {
        case FVT_DATETIME:
            // std::tm counts years from 1900 and months from 0, so March 2024 is held as 124 and
            // 2.
            mformat(buf, kBuf, L"{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
            break;
        case FVT_DATE_OF_TIME:
            // Written without separators, so it reads like the plain integer that FVT_DATE prints,
            // for example 20240305.
            mformat(buf, kBuf, L"{:04d}{:02d}{:02d}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
            break;
        default:
            mformat(buf, kBuf, L"{:02d}:{:02d}:{:02d}", tm.tm_hour, tm.tm_min, tm.tm_sec);
            break;
    }
    return buf;
}

// Enumerations whose every value, 0 included, must be in the table.
const wchar_t* strictText(const wchar_t* text, bool known) {
    // Callers find out first whether the code is known and pass an empty text otherwise, so the
    // text table is not asked about a code it lacks.
    if (!known) {
        VX_ASSERT_FAIL();
        return L"";
    }
    return text;
}

// Signed CTP codes held as 32-bit integers.
bool asChar(int32_t v, char& c) {
    // The range is tested before the cast, which would drop the upper bits: 304 would turn into
    // 48, the character '0'. On failure c keeps its value.
    if (v < 0 || v > 127) {
        VX_ASSERT_FAIL();
        return false;
    }
    c = static_cast<char>(v);
    return true;
}

}  // namespace

namespace {

// Decimals beyond the open marker are a caller's fault: they count as open.
uint8_t checkedDecimals(uint8_t decimals) {
    // numberText treats larger values as open too, so the text is the same either way; this step
    // adds the record.
    if (decimals <= kPlainDecimals) return decimals;
    VX_ASSERT_FAIL();
    return kPlainDecimals;
}

// A local time; a time the C library refuses gives no text and a record.
bool localTm(int64_t seconds, std::tm& tm) {
    if (toLocalTm(seconds, tm)) return true;
    VX_ASSERT_FAIL();
    return false;
}

// printf-style texts are cut at the buffer without a record.
template <class... Args>
wchar_t* cutFormat(wchar_t* buf, const wchar_t* pattern, const Args&... args) {
    // At most kBuf - 1 characters are written and r.out points just past the last one, so the
    // terminator has room even after a cut.
    auto r = fmt::format_to_n(buf, kBuf - 1, fmt::wstring_view(pattern), args...);
    *r.out = 0;
    return buf;
}

}  // namespace

// An invalid number still leaves a text, because numberText writes the dash into the buffer. The
// not-yet-known marker has no special text here and comes out as "0".
void toTextDouble(wchar_t* buf, double value, uint8_t decimals) {
    numberText(buf, value, checkedDecimals(decimals), true);
}

void toTextFixed(wchar_t* buf, double value, uint8_t decimals) {
    numberText(buf, value, checkedDecimals(decimals), false);
}

// The marker shows as "--" here, not as "...". The local buffer is copied into the returned string
// before it goes out of scope.
std::wstring toTextPrice(double value, uint8_t decimals) {
    if (!isValidNumber(value)) return INVALID_TEXT;
    wchar_t buf[kBuf];
    return numberText(buf, value, checkedDecimals(decimals), true);
}

// The two constant texts leave buf unwritten, so only the returned pointer is right in every case.
const wchar_t* toTextValue(double value, uint8_t decimals, wchar_t* buf) {
    if (isNotYetValue(value)) return L"...";
    if (!isValidNumber(value)) return INVALID_TEXT;
    toTextDouble(buf, value, decimals);
    return buf;
}

// Differs from toTextValue in keeping trailing zeros: 12.5 with two decimals gives "12.50" instead
// of "12.5".
const wchar_t* toTextValueFixed(double value, uint8_t decimals, wchar_t* buf) {
    if (isNotYetValue(value)) return L"...";
    if (!isValidNumber(value)) return INVALID_TEXT;
    toTextFixed(buf, value, decimals);
    return buf;
}

wchar_t* toTextInt(uint32_t value, wchar_t* buf) {
    mformat(buf, kBuf, L"{}", value);
    return buf;
}

const wchar_t* toTextIntOrDash(uint32_t value, wchar_t* buf) {
    return value == 0 ? INVALID_TEXT : toTextInt(value, buf);
}

const wchar_t* toTextTime(int64_t seconds, wchar_t* buf) {
    std::tm tm{};
    // Zero is tested before the conversion, so an absent time leaves no record.
    if (seconds == 0 || !localTm(seconds, tm)) return L"";
    return cutFormat(buf, L"{:02d}:{:02d}:{:02d}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

wchar_t* toTextDateTime(int64_t seconds, wchar_t* buf) {
    std::tm tm{};
    if (!localTm(seconds, tm)) {
        // The caller gets its own buffer back on both paths, so a refused time must empty it or an
        // earlier text would show.
        buf[0] = 0;
        return buf;
    }
    return cutFormat(buf, L"{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void getValueColor(double value, uint32_t& color) {
    // Without this test signColor would overwrite the colour: neutral for NaN and the marker, up
    // for positive infinity.
    if (!isValidNumber(value)) return;
    signColor(value, color);
}

void getCompareColor(double value, double reference, uint32_t& color) {
    color = getCompareColorEx(value, reference);
}

uint32_t getCompareColorEx(double value, double reference) {
    const TradeThemeColors theme = tradeThemeColors();
    if (!isValidNumber(value) || !isValidNumber(reference)) return theme.neutral;
    // The tolerance comes before the ordering so that rounding noise does not colour a cell:
    // 10.0000004 against 10 is neutral, 10.01 against 10 is up.
    if (std::fabs(value - reference) < kCompareEpsilon) return theme.neutral;
    return value > reference ? theme.up : theme.down;
}

// Options ">10" with two decimals give "{:>10.{}f}" and length 10. At most seven characters are
// added to the options, and no terminator is written, so the caller must use the length.
size_t vx::detail::decimalPricePattern(const SpecText& spec, uint8_t decimals, wchar_t* pattern) {
    size_t n = 0;
    pattern[n++] = L'{';
    pattern[n++] = L':';
    // A type letter is the last kept character; it is held back so the precision lands before it,
    // as in "8f" to "{:8.{}f}".
    const size_t typeAt = spec.hasType ? spec.size - 1 : spec.size;
    for (size_t i = 0; i < typeAt; ++i) pattern[n++] = spec.text[i];
    // When the pattern has its own precision no inner "{}" is written, and the precision argument
    // the formatter passes stays unused.
    if (!spec.hasPrecision) {
        pattern[n++] = L'.';
        pattern[n++] = L'{';
        pattern[n++] = L'}';
    }
    // For open decimals 'g' drops trailing zeros, which 'f' would print.
    pattern[n++] = spec.hasType ? spec.text[typeAt] : (decimals >= kPlainDecimals ? L'g' : L'f');
    pattern[n++] = L'}';
    return n;
}

const wchar_t* FieldStyle::toOptDirType(char side) {
    switch (side) {
        case '0': return L"权利";
        case '1': return L"义务";
        default: VX_ASSERT_FAIL(); return L"";
    }
}

const wchar_t* FieldStyle::toTextLS(char direction, char offset, uint32_t& color) {
    // Tested before the colour is written, so an unknown direction leaves it alone.
    if (direction != '0' && direction != '1') {
        VX_ASSERT_FAIL();
        return L"";
    }
    if (offset < '0') VX_ASSERT_FAIL();
    const TradeThemeColors theme = tradeThemeColors();
    color = direction == '0' ? theme.up : theme.down;
    if (offset == '0') return direction == '0' ? L"买多" : L"卖空";
    // A closing trade names the position it ends: a buy closes a short, a sell closes a long.
    return direction == '0' ? L"平空" : L"平多";
}

void FieldStyle::setLogTypeNameLookup(LogTypeNameLookup lookup) {
    // An empty function is stored as null because toText tests only the pointer; calling an empty
    // std::function would throw.
    hookSlot<LogTypeNameLookup>().store(lookup ? std::make_shared<const LogTypeNameLookup>(std::move(lookup))
                                               : nullptr);
}

void FieldStyle::setArbPosStateLookup(ArbPosStateLookup lookup) {
    // A reader that has already loaded the former lookup holds its own reference, so replacing it
    // here does not destroy it during a call.
    hookSlot<ArbPosStateLookup>().store(lookup ? std::make_shared<const ArbPosStateLookup>(std::move(lookup))
                                               : nullptr);
}

const wchar_t* FieldStyle::toText(const FieldValue& f, wchar_t* buf, uint32_t& color) {
    // Read up front for the kinds kept in one byte; the other cases ignore both variables.
    const uint8_t byte = f.getByte();
    const char code = static_cast<char>(byte);
    switch (f.getType()) {
        case FVT_INVALID: return INVALID_TEXT;
        case FVT_BOOL: return byte ? L"是" : L"否";
        case FVT_DOUBLE: {
            double d = f.getDouble();
            if (isNotYetValue(d)) return L"...";
            if (!isValidNumber(d)) return INVALID_TEXT;
            return numberText(buf, d, kPlainDecimals, true);
        }
        case FVT_UINT: mformat(buf, kBuf, L"{}", f.getUInt()); return buf;
        case FVT_UINT64: mformat(buf, kBuf, L"{}", f.getUInt64()); return buf;
        case FVT_INT:
        case FVT_INT2:
        case FVT_INT3: mformat(buf, kBuf, L"{}", f.getInt()); return buf;
        case FVT_ROUNDED: {
            double d = f.getDouble();
            // The marker is not told apart for this kind, so it shows as "--".
            if (!isValidNumber(d)) return INVALID_TEXT;
            // Rounding to six decimals first lifts values just below a step: 0.0349999999 becomes
            // 0.035 and prints "0.04" with two decimals, where direct formatting gives "0.03".
            return numberText(buf, std::nearbyint(d * 1e6) / 1e6, f.getDecimals(), false);
        }
        case FVT_PRICE: return priceText(f, buf, color, true, false);
        case FVT_MONEY: return priceText(f, buf, color, true, true);
        case FVT_FIXED: return priceText(f, buf, color, false, false);
        case FVT_FIXED_SIGNED: return priceText(f, buf, color, false, true);
        // The widened string is a temporary that ends with this statement, so its characters must
        // be copied into the buffer.
        case FVT_TEXT: return f.getText() ? copyText(buf, to_wide(f.getText())) : L"";
        case FVT_WTEXT:
        // Returned in place without a copy, so the text lasts only as long as the value or the
        // owner behind it.
        case FVT_OWNED_WTEXT: return f.getWText() ? f.getWText() : L"";
        case FVT_CODEKEY: return f.getCodeKey() ? copyText(buf, to_wide(tradeCodeOf(f.getCodeKey()))) : L"";
        case FVT_TRADEID:
        case FVT_SHORT_TEXT: return f.getShortTextW();
        case FVT_DATETIME:
        case FVT_DATE_OF_TIME: return timeText(f, buf);
        // Zero means no time for this kind; timeText would print the local time of the epoch.
        case FVT_TIME_OF_TIME: return f.getSeconds() == 0 ? L"" : timeText(f, buf);
        case FVT_DATE:
            if (f.getInt() == 0) return INVALID_TEXT;
            mformat(buf, kBuf, L"{}", f.getInt());
            return buf;
        case FVT_HHMMSS: {
            int32_t t = f.getInt();
            if (t < 0) return INVALID_TEXT;
            // 93015 splits into 9, 930 % 100 = 30 and 15, giving "09:30:15".
            mformat(buf, kBuf, L"{:02d}:{:02d}:{:02d}", t / 10000, t / 100 % 100, t % 100);
            return buf;
        }
        case FVT_SMART_FLAGS: return toTextSmartOrderFlags(static_cast<uint8_t>(f.getFlags() & 0xFF));
        case FVT_DIRECTION: {
            auto d = static_cast<DirectionType>(code);
            // getColor both sets the colour and tells whether the code is known. The leading :: on
            // toText is needed because the member of the same name hides the free functions.
            bool known = getColor(d, color);
            return strictText(known ? ::toText(d) : L"", known);
        }
        case FVT_OPT_DIR: {
            bool known = getOptDirColor(code, color);
            return strictText(known ? toOptDirType(code) : L"", known);
        }
        case FVT_OFFSET: {
            auto o = static_cast<OCType>(code);
            bool known = getColor(o, color);
            return strictText(known ? ::toText(o) : L"", known);
        }
        case FVT_HEDGE: return ::toText(static_cast<HedgeType>(code));
        case FVT_PRICE_TYPE: return ::toText(static_cast<PriceType>(byte));
        case FVT_LOG_TYPE: {
            // The loaded copy keeps the lookup alive for this call. The name it returns is passed
            // on uncopied, so it must outlive the drawing.
            std::shared_ptr<const LogTypeNameLookup> lookup = hookSlot<LogTypeNameLookup>().load();
            if (lookup) {
                const wchar_t* name = (*lookup)(f.getInt());
                return name ? name : L"";
            }
            mformat(buf, kBuf, L"{}", f.getInt());
            return buf;
        }
        case FVT_TIME_CONDITION: return toTextTimeCondition(code);
        case FVT_VOLUME_CONDITION: return ::toText(static_cast<VolumeConditionType>(code));
        case FVT_OPTION_TYPE: {
            bool known = getOptionTypeColor(code, color);
            return strictText(known ? toTextOptionType(code) : L"", known);
        }
        case FVT_MONEYNESS: return toTextMoneyness(byte);
        case FVT_EXERCISE_STYLE: return toTextExerciseStyle(code);
        case FVT_TRADE_TYPE: return toTextTradeType(code);
        case FVT_EXEC_ACTION: return ::toText(static_cast<ExecActionType>(code));
        case FVT_SUBMIT_STATUS: {
            char c = 0;
            // A number outside 0 to 127 shows as unknown, and asChar leaves the record.
            return asChar(f.getInt(), c) ? toTextSubmitStatus(c) : L"未知";
        }
        case FVT_EXEC_RESULT: {
            char c = 0;
            return asChar(f.getInt(), c) ? toTextExecResult(c) : L"未知";
        }
        case FVT_CONDITION_STATE: return ::toText(static_cast<ConditionStateType>(byte));
        case FVT_ARB_POS_STATE: {
            std::shared_ptr<const ArbPosStateLookup> lookup = hookSlot<ArbPosStateLookup>().load();
            const wchar_t* text = lookup ? (*lookup)(byte) : nullptr;
            return text ? text : L"";
        }
        case FVT_EMPTY: return L"";
        default:
            // A code without a kind is a wrong value in the cell: painters get
            // a dash rather than a null text.
            VX_ASSERT_FAIL();
            return INVALID_TEXT;
    }
}
