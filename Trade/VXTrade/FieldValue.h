#pragma once
// The typed value of one report cell: a type code (0 to 47) and its payload.
// Grids keep values typed until they draw them, so one comparison sorts prices
// as numbers, dates as dates and enumerations by code in every grid, and one
// renderer (FieldStyle) gives the same texts and colours everywhere.
//
// A value that borrows a text or an object from its row keeps the row alive
// through `owner`, so it stays valid after the grid's list lock is released.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

class CodeKeyBase;
class TradeID_t;

// Type codes. Codes 3, 8, 14, 18 and 29 have no kind.
enum FieldValueType : int32_t {
    FVT_EMPTY = 0,
    FVT_INVALID = 1,       // absent value, "--", sorts before every other value
    FVT_BOOL = 2,
    FVT_DOUBLE = 4,        // up to six decimals, trimmed
    FVT_UINT = 5,
    FVT_UINT64 = 6,
    FVT_INT = 7,
    FVT_ROUNDED = 9,       // exactly the given decimals, "--" while not yet known
    FVT_PRICE = 10,        // given decimals, trimmed
    FVT_MONEY = 11,        // as 10, coloured by sign
    FVT_FIXED = 12,        // exactly the given decimals
    FVT_FIXED_SIGNED = 13, // as 12, coloured by sign
    FVT_TEXT = 15,         // borrowed narrow text (system code page)
    FVT_WTEXT = 16,        // borrowed wide text
    FVT_OWNED_WTEXT = 17,  // the value's own copy of a wide text
    FVT_CODEKEY = 19,      // instrument key, shown as its trade code
    FVT_INT2 = 20,
    FVT_INT3 = 21,
    FVT_TRADEID = 22,      // exchange id text
    FVT_SHORT_TEXT = 23,   // inline narrow text of at most 20 characters
    FVT_DATETIME = 24,     // seconds, local date and time
    FVT_DATE_OF_TIME = 25, // seconds, local date
    FVT_TIME_OF_TIME = 26, // seconds, local time of day
    FVT_DATE = 27,         // yyyymmdd
    FVT_HHMMSS = 28,       // time of day as HHMMSS, -1 for none
    FVT_SMART_FLAGS = 30,
    FVT_DIRECTION = 31,
    FVT_OPT_DIR = 32,
    FVT_OFFSET = 33,
    FVT_HEDGE = 34,
    FVT_PRICE_TYPE = 35,
    FVT_LOG_TYPE = 36,
    FVT_TIME_CONDITION = 37,
    FVT_VOLUME_CONDITION = 38,
    FVT_OPTION_TYPE = 39,
    FVT_MONEYNESS = 40,
    FVT_EXERCISE_STYLE = 41,
    FVT_TRADE_TYPE = 42,
    FVT_EXEC_ACTION = 43,
    FVT_SUBMIT_STATUS = 44,
    FVT_EXEC_RESULT = 45,
    FVT_CONDITION_STATE = 46,
    FVT_ARB_POS_STATE = 47,
    FVT_COUNT = 48,
};

// Decimals byte meaning "plain": six decimals with trailing zeros removed.
inline constexpr uint8_t kPlainDecimals = 16;
// Characters of an inline narrow text (types 22 and 23), terminator excluded.
inline constexpr size_t kShortTextChars = 20;

class FieldValue {
public:
    // Value classes: alignment and sort class of a column.
    enum ValueClass : int { TextLike = 1, NumberLike = 2 };
    // Result of compare for values that have no order.
    static constexpr int kNotComparable = -129;

    FieldValue() = default;
    explicit FieldValue(int32_t typeCode) : type(typeCode) {}
    FieldValue(const FieldValue& other);
    // Copies type, owner and value; when the source has no owner the copy takes
    // `rowOwner` (the row its borrowed text points into).
    FieldValue(const FieldValue& other, std::shared_ptr<const void> rowOwner);
    FieldValue(FieldValue&& other) noexcept;
    FieldValue& operator=(const FieldValue& other);
    FieldValue& operator=(FieldValue&& other) noexcept;
    ~FieldValue();

    // Builders by payload; each sets the type code and the payload.
    static FieldValue invalid() { return FieldValue(FVT_INVALID); }
    static FieldValue ofBool(bool v);
    static FieldValue ofDouble(int32_t type, double v, uint8_t decimals = kPlainDecimals);
    static FieldValue ofUInt(int32_t type, uint32_t v);
    static FieldValue ofUInt64(uint64_t v);
    static FieldValue ofInt(int32_t type, int32_t v);
    static FieldValue ofByte(int32_t type, uint8_t v);
    static FieldValue ofChar(int32_t type, char v) { return ofByte(type, static_cast<uint8_t>(v)); }
    static FieldValue ofFlags(uint16_t flags);
    // Borrowed texts: `owner` keeps them alive.
    static FieldValue ofText(const char* text, std::shared_ptr<const void> owner = {});
    static FieldValue ofWText(const wchar_t* text, std::shared_ptr<const void> owner = {});
    // A shared wide text object: type 16, owner the text object.
    static FieldValue ofWText(const std::shared_ptr<const std::wstring>& text);
    static FieldValue ofOwnedWText(std::wstring_view text);
    static FieldValue ofCodeKey(const CodeKeyBase* key, std::shared_ptr<const void> owner = {});
    static FieldValue ofTradeID(const TradeID_t& id);
    // Inline narrow text; longer texts are cut with an "assert" record.
    static FieldValue ofShortText(std::string_view text);
    static FieldValue ofTime(int32_t type, int64_t seconds);

    int32_t getType() const { return type; }
    bool isEmpty() const { return type == FVT_EMPTY; }

    double getDouble() const { return v.num.d; }
    uint8_t getDecimals() const { return v.num.decimals; }
    uint32_t getUInt() const { return v.u32; }
    uint64_t getUInt64() const { return v.u64; }
    int32_t getInt() const { return v.i32; }
    uint8_t getByte() const { return v.u8; }
    uint16_t getFlags() const { return v.u16; }
    const char* getText() const { return v.text; }
    const wchar_t* getWText() const { return v.wtext; }
    const CodeKeyBase* getCodeKey() const { return v.key; }
    const char* getShortText() const { return v.inlineText; }
    int64_t getSeconds() const { return v.seconds; }
    // Wide copy of an inline narrow text (types 22, 23), built on first use.
    const wchar_t* getShortTextW() const;

    // yyyymmdd of a type-25 or type-27 value; other types: a record and the
    // stored integer.
    int32_t toDate() const;
    // HHMMSS of a type-26 or type-28 value; other types: a record and the stored integer.
    int32_t toHHMMSS() const;

    // Alignment and sort class of a type code; codes without a kind give 1 after a record.
    static int getValueType(int32_t typeCode);
    int getValueType() const { return getValueType(type); }

    // Three-way comparison: negative, 0 or positive; kNotComparable for two
    // values of a kind without order (those count as equal when sorting).
    // Different kinds order by type code, except that the absent value (type 1)
    // comes before everything (-2 / 2), dates (25, 27) sort together and so do
    // times of day (26, 28).
    static int compare(const FieldValue& a, const FieldValue& b);
    // The strict weak ordering behind compare, for std::sort and ordered containers.
    static bool less(const FieldValue& a, const FieldValue& b) {
        int c = compare(a, b);
        return c < 0 && c != kNotComparable;
    }
    struct Less {
        bool operator()(const FieldValue& a, const FieldValue& b) const { return less(a, b); }
    };

    std::shared_ptr<const void> owner;

private:
    void release();
    void copyFrom(const FieldValue& other);

    int32_t type = FVT_EMPTY;
    union Payload {
        struct {
            double d;
            uint8_t decimals;
        } num;
        uint32_t u32;
        uint64_t u64;
        int32_t i32;
        uint8_t u8;
        uint16_t u16;
        const char* text;
        const wchar_t* wtext;
        const CodeKeyBase* key;
        int64_t seconds;
        char inlineText[kShortTextChars + 1];
        uint8_t raw[24];
    } v{};
    // Built from an inline narrow text on first use; a copy starts without it.
    mutable std::atomic<wchar_t*> wide{nullptr};
};

// One grid cell being drawn: the value, its text and colour, and the row it
// borrows from.
struct ItemTextColor {
    static constexpr size_t kBufChars = 256;

    FieldValue value;
    wchar_t buf[kBufChars] = {};
    uint32_t color = 0;
    const wchar_t* text = nullptr;
    int valueClass = FieldValue::TextLike;
    std::shared_ptr<const void> rowOwner;

    void reset();
    // Takes the value, sets the class and renders it; returns the text to draw.
    const wchar_t* set(FieldValue&& v, std::shared_ptr<const void> row = {});
};
