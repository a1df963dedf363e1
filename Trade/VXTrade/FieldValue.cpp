/*
 * Implements the tagged value behind a grid cell, from building and copying to sorting. A builder
 * stores a type code with the matching member of v, and copying, comparison and FieldStyle::toText
 * later pick the member by that code, so the two must stay in step. Owned wide texts and the
 * cached wide form of short texts belong to the value and are freed by release; other pointers are
 * borrowed and last only as long as the shared owner or the caller keeps them. ItemTextColor takes
 * over a value together with its row and then renders it, because the text may point into that
 * value.
 */
#include "Trade/VXTrade/FieldValue.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// Longest owned wide text (type 17); a cell draws at most this many characters.
constexpr size_t kMaxOwnedChars = 255;

// Null and empty texts both give null, so an owned text without characters needs no memory.
// Otherwise the caller owns the new array.
wchar_t* copyWide(const wchar_t* text) {
    if (!text || !*text) return nullptr;
    size_t n = std::min(std::wcslen(text), kMaxOwnedChars);
    auto* p = new wchar_t[n + 1];
    std::wmemcpy(p, text, n);
    p[n] = 0;
    return p;
}

// Uses only "<", so unsigned and 64-bit values order correctly where a subtraction would wrap.
template <class T>
int cmp3(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Numbers: invalid ones (not finite, beyond ±1e18, the not-yet-known marker)
// come first and are equal among themselves. Valid ones compare on a grid of
// 1e-6: "closer than 1e-6 is equal" is not transitive, so it cannot order a
// column; rounding to the grid is monotonic and keeps the ordering consistent.
int compareNumber(double a, double b) {
    bool va = isValidNumber(a);
    bool vb = isValidNumber(b);
    // A result of 2 instead of 1 marks an order decided by validity alone, as compare does for
    // FVT_INVALID.
    if (!va || !vb) return va == vb ? 0 : (va ? 2 : -2);
    // 1.0000004 and 1.0 both land on 1000000 and are equal; 1.0000006 lands on 1000001 and is
    // greater.
    return cmp3(std::nearbyint(a * 1e6), std::nearbyint(b * 1e6));
}

// A missing text sorts before a present one; narrow texts by unsigned byte.
int compareText(const char* a, const char* b) {
    // false sorts before true, so the missing text comes first and two missing ones are equal.
    if (!a || !b) return cmp3(a != nullptr, b != nullptr);
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareWText(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return cmp3(a != nullptr, b != nullptr);
    // The terminator takes part in the comparison: "ab" meets its zero against the 'c' of "abc"
    // and sorts first. The unsigned casts give one order whether wchar_t is signed or not.
    for (;; ++a, ++b) {
        auto ca = static_cast<uint32_t>(*a);
        auto cb = static_cast<uint32_t>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int compareCodeKey(const CodeKeyBase* a, const CodeKeyBase* b) {
    if (!a || !b) return cmp3(a != nullptr, b != nullptr);
    // The same key object needs no code lookup; different objects with the same code still compare
    // equal below.
    if (a == b) return 0;
    return compareText(tradeCodeOf(a).c_str(), tradeCodeOf(b).c_str());
}

bool localTm(int64_t seconds, std::tm& tm) {
    // toDate and toHHMMSS turn a refusal into 0, so such a time sorts with key 0.
    if (toLocalTm(seconds, tm)) return true;
    VX_ASSERT_FAIL();
    return false;
}

// Rank of a type among different types: the type code, except that dates
// (25, 27) and times of day (26, 28) each share one rank so they interleave.
int sortRank(int32_t type) {
    if (type == FVT_DATE) return FVT_DATE_OF_TIME;
    if (type == FVT_HHMMSS) return FVT_TIME_OF_TIME;
    return type;
}

// Dates and times of day as one unsigned key each, as the cells show them. A
// type-26 value of 0 has no time, like the HHMMSS value -1.
uint32_t dateKey(const FieldValue& f) {
    return f.getType() == FVT_DATE ? static_cast<uint32_t>(f.getInt()) : static_cast<uint32_t>(f.toDate());
}

uint32_t timeKey(const FieldValue& f) {
    // HHMMSS -1 cast to unsigned is this same number, so both forms of "no time" are equal and
    // sort after the real times.
    if (f.getType() == FVT_TIME_OF_TIME && f.getSeconds() == 0) return UINT32_MAX;
    return f.getType() == FVT_HHMMSS ? static_cast<uint32_t>(f.getInt()) : static_cast<uint32_t>(f.toHHMMSS());
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

FieldValue::FieldValue(const FieldValue& other) : owner(other.owner) { copyFrom(other); }

// The value's own owner wins, and the row serves only when there is none, to keep borrowed
// pointers alive.
FieldValue::FieldValue(const FieldValue& other, std::shared_ptr<const void> rowOwner)
    : owner(other.owner ? other.owner : std::move(rowOwner)) {
    copyFrom(other);
}

// The cached wide text is taken over too, so a pointer handed out by getShortTextW before the move
// stays good with the new value.
FieldValue::FieldValue(FieldValue&& other) noexcept
    : owner(std::move(other.owner)), type(other.type), v(other.v),
      wide(other.wide.exchange(nullptr)) {
    // Without this reset both objects would hold the same owned text and delete it twice.
    other.type = FVT_EMPTY;
    other.v = {};
}

FieldValue& FieldValue::operator=(const FieldValue& other) {
    // Assigning a value to itself would free its text in release before copying it.
    if (this != &other) {
        release();
        // Has to follow release, which clears the owner.
        owner = other.owner;
        copyFrom(other);
    }
    return *this;
}

FieldValue& FieldValue::operator=(FieldValue&& other) noexcept {
    if (this != &other) {
        release();
        owner = std::move(other.owner);
        type = other.type;
        v = other.v;
        wide.store(other.wide.exchange(nullptr));
        other.type = FVT_EMPTY;
        other.v = {};
    }
    return *this;
}

FieldValue::~FieldValue() { release(); }

// Leaves an empty value that can be released again or filled anew.
void FieldValue::release() {
    // The type must be read before it is reset below, since only this kind owns the text in v; the
    // other pointers are borrowed.
    if (type == FVT_OWNED_WTEXT) delete[] const_cast<wchar_t*>(v.wtext);
    delete[] wide.exchange(nullptr);
    type = FVT_EMPTY;
    v = {};
    // Dropped last, so v no longer points into the row when this may be its final reference.
    owner.reset();
}

// Overwrites v without freeing it, so the target must be new or just released. The owner is left
// to the callers, and the wide cache is not copied; the copy builds its own when asked.
void FieldValue::copyFrom(const FieldValue& other) {
    type = other.type;
    v = other.v;
    // Replaces the pointer just copied with a private array, so each value deletes its own.
    if (type == FVT_OWNED_WTEXT) v.wtext = copyWide(other.v.wtext);
}

// ---------------------------------------------------------------------------
// Builders

FieldValue FieldValue::ofBool(bool b) { return ofByte(FVT_BOOL, b ? 1 : 0); }

// The number is stored as given; drawing and comparing test its validity later.
FieldValue FieldValue::ofDouble(int32_t t, double d, uint8_t decimals) {
    FieldValue f(t);
    f.v.num.d = d;
    f.v.num.decimals = decimals;
    return f;
}

FieldValue FieldValue::ofUInt(int32_t t, uint32_t u) {
    FieldValue f(t);
    f.v.u32 = u;
    return f;
}

FieldValue FieldValue::ofUInt64(uint64_t u) {
    FieldValue f(FVT_UINT64);
    f.v.u64 = u;
    return f;
}

FieldValue FieldValue::ofInt(int32_t t, int32_t i) {
    FieldValue f(t);
    f.v.i32 = i;
    return f;
}

FieldValue FieldValue::ofByte(int32_t t, uint8_t b) {
    FieldValue f(t);
    f.v.u8 = b;
    return f;
}

FieldValue FieldValue::ofFlags(uint16_t flags) {
    FieldValue f(FVT_SMART_FLAGS);
    f.v.u16 = flags;
    return f;
}

// Only the pointer is stored. The text must outlive the value unless o keeps it alive.
FieldValue FieldValue::ofText(const char* text, std::shared_ptr<const void> o) {
    FieldValue f(FVT_TEXT);
    f.v.text = text;
    f.owner = std::move(o);
    return f;
}

FieldValue FieldValue::ofWText(const wchar_t* text, std::shared_ptr<const void> o) {
    FieldValue f(FVT_WTEXT);
    f.v.wtext = text;
    f.owner = std::move(o);
    return f;
}

// The string is passed both as pointer and as owner, so the value itself keeps it alive; a null
// string becomes a null text, drawn as empty.
FieldValue FieldValue::ofWText(const std::shared_ptr<const std::wstring>& text) {
    return text ? ofWText(text->c_str(), text) : ofWText(nullptr);
}

// Copies the characters, so the view may end right after the call. An empty view stores no array,
// which matches copyWide.
FieldValue FieldValue::ofOwnedWText(std::wstring_view text) {
    FieldValue f(FVT_OWNED_WTEXT);
    if (!text.empty()) {
        size_t n = std::min(text.size(), kMaxOwnedChars);
        auto* p = new wchar_t[n + 1];
        std::wmemcpy(p, text.data(), n);
        p[n] = 0;
        f.v.wtext = p;
    }
    return f;
}

FieldValue FieldValue::ofCodeKey(const CodeKeyBase* key, std::shared_ptr<const void> o) {
    FieldValue f(FVT_CODEKEY);
    f.v.key = key;
    f.owner = std::move(o);
    return f;
}

FieldValue FieldValue::ofTradeID(const TradeID_t& id) {
    // Both kinds keep their characters in inlineText and differ only in the type code, so the
    // short text is built first and then relabelled.
    FieldValue f = ofShortText(id.c_str());
    f.type = FVT_TRADEID;
    return f;
}

FieldValue FieldValue::ofShortText(std::string_view text) {
    FieldValue f(FVT_SHORT_TEXT);
    // Cutting here keeps the copy and the terminator at index text.size() inside inlineText.
    if (text.size() > kShortTextChars) {
        VX_ASSERT_FAIL();
        text = text.substr(0, kShortTextChars);
    }
    std::memcpy(f.v.inlineText, text.data(), text.size());
    f.v.inlineText[text.size()] = 0;
    return f;
}

FieldValue FieldValue::ofTime(int32_t t, int64_t seconds) {
    FieldValue f(t);
    f.v.seconds = seconds;
    return f;
}

const wchar_t* FieldValue::getShortTextW() const {
    // Acquire pairs with the release in the exchange below, so a reader that sees the pointer also
    // sees the finished characters.
    if (wchar_t* w = wide.load(std::memory_order_acquire)) return w;
    std::wstring text = to_wide(v.inlineText);
    auto* built = new wchar_t[text.size() + 1];
    std::wmemcpy(built, text.c_str(), text.size() + 1);
    wchar_t* expected = nullptr;
    // Two readers may build it at once; the first one stored wins.
    if (!wide.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
        delete[] built;
        // A failed exchange has put the winner's pointer into expected. The strong form is needed,
        // because a spurious failure would leave null there.
        return expected;
    }
    return built;
}

// ---------------------------------------------------------------------------
// Dates, classes, comparison

int32_t FieldValue::toDate() const {
    if (type == FVT_DATE) return v.i32;
    if (type == FVT_DATE_OF_TIME) {
        std::tm tm{};
        if (!localTm(v.seconds, tm)) return 0;
        // 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 = 20240305, the form FVT_DATE holds, so
        // both kinds compare directly.
        return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    }
    VX_ASSERT_FAIL();
    return v.i32;
}

int32_t FieldValue::toHHMMSS() const {
    if (type == FVT_HHMMSS) return v.i32;
    if (type == FVT_TIME_OF_TIME) {
        std::tm tm{};
        if (!localTm(v.seconds, tm)) return 0;
        // 09:30:15 gives 90000 + 3000 + 15 = 93015.
        return tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
    }
    VX_ASSERT_FAIL();
    return v.i32;
}

int FieldValue::getValueType(int32_t t) {
    // Codes 3, 8, 14, 18 and 29 are in neither list and, like codes outside 0 to 47, end as text
    // with a record.
    if ((t >= 0 && t <= 2) || (t >= 15 && t <= 17) || (t >= 30 && t <= 47)) return TextLike;
    if ((t >= 4 && t <= 7) || (t >= 9 && t <= 13) || (t >= 19 && t <= 28)) return NumberLike;
    VX_ASSERT_FAIL();
    return TextLike;
}

int FieldValue::compare(const FieldValue& a, const FieldValue& b) {
    // Handled before the ranks, so an invalid value sorts ahead of every other type.
    if (a.type == FVT_INVALID || b.type == FVT_INVALID) {
        if (a.type == b.type) return 0;
        return a.type == FVT_INVALID ? -2 : 2;
    }
    int ra = sortRank(a.type);
    int rb = sortRank(b.type);
    // Values of different rank are ordered by type code alone and their contents are not read.
    if (ra != rb) return ra < rb ? -1 : 1;
    // Only mixed date or time pairs get here: a timestamp on 5 March 2024 equals the date
    // 20240305, whatever its hour.
    if (a.type != b.type) {
        // 25 against 27, or 26 against 28.
        return ra == FVT_DATE_OF_TIME ? cmp3(dateKey(a), dateKey(b)) : cmp3(timeKey(a), timeKey(b));
    }
    switch (a.type) {
        // These kinds sort by their stored code, not by the text on screen.
        case FVT_BOOL:
        case FVT_DIRECTION:
        case FVT_OPT_DIR:
        case FVT_OFFSET:
        case FVT_HEDGE:
        case FVT_PRICE_TYPE:
        case FVT_TIME_CONDITION:
        case FVT_VOLUME_CONDITION:
        case FVT_OPTION_TYPE:
        case FVT_MONEYNESS:
        case FVT_EXERCISE_STYLE:
        case FVT_TRADE_TYPE:
        case FVT_EXEC_ACTION:
        case FVT_CONDITION_STATE:
        case FVT_ARB_POS_STATE: return cmp3(a.v.u8, b.v.u8);
        case FVT_DOUBLE:
        case FVT_ROUNDED:
        case FVT_PRICE:
        case FVT_MONEY:
        case FVT_FIXED:
        case FVT_FIXED_SIGNED: return compareNumber(a.v.num.d, b.v.num.d);
        case FVT_UINT:
        case FVT_LOG_TYPE: return cmp3(a.v.u32, b.v.u32);
        case FVT_UINT64: return cmp3(a.v.u64, b.v.u64);
        case FVT_INT:
        case FVT_INT2:
        case FVT_INT3:
        case FVT_SUBMIT_STATUS:
        case FVT_EXEC_RESULT: return cmp3(a.v.i32, b.v.i32);
        case FVT_TEXT: return compareText(a.v.text, b.v.text);
        case FVT_WTEXT:
        case FVT_OWNED_WTEXT: return compareWText(a.v.wtext, b.v.wtext);
        case FVT_CODEKEY: return compareCodeKey(a.v.key, b.v.key);
        case FVT_TRADEID:
        case FVT_SHORT_TEXT: return compareText(a.v.inlineText, b.v.inlineText);
        // Compares whole seconds, since this kind shows both the date and the time.
        case FVT_DATETIME: return cmp3(a.v.seconds, b.v.seconds);
        // Cells of these types show only the date or the time of day; they
        // sort as shown so that they interleave with 27 and 28 consistently.
        case FVT_DATE_OF_TIME:
        case FVT_DATE: return cmp3(dateKey(a), dateKey(b));
        case FVT_TIME_OF_TIME:
        case FVT_HHMMSS: return cmp3(timeKey(a), timeKey(b));
        case FVT_SMART_FLAGS: return cmp3(a.v.u16, b.v.u16);
        default: return kNotComparable;  // 0, kinds without order, unknown codes
    }
}

// ---------------------------------------------------------------------------
// Cells

void ItemTextColor::reset() {
    value = FieldValue();
    // Released after the value, whose borrowed pointers may lead into the row.
    rowOwner.reset();
    buf[0] = 0;
    text = nullptr;
    color = 0;
    valueClass = FieldValue::TextLike;
}

const wchar_t* ItemTextColor::set(FieldValue&& v, std::shared_ptr<const void> row) {
    // The value must be in place before it is rendered: the text may point into it, and would
    // dangle if taken from the argument.
    value = std::move(v);
    rowOwner = std::move(row);
    valueClass = value.getValueType();
    // Many kinds return a constant or their own text and never write the buffer, so it is emptied
    // first to keep the last cell's text out.
    buf[0] = 0;
    // The colour is not reset here; kinds without a colour of their own keep what was set before.
    // The text is good until the next set or reset.
    text = FieldStyle::toText(value, buf, color);
    return text;
}
