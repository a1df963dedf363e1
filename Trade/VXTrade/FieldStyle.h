#pragma once
// Rendering of report values: the one place that turns a FieldValue into the
// text and colour a grid cell draws.

#include <cstdint>
#include <functional>

#include "Trade/VXTrade/FieldValue.h"

// A number for a report cell with `decimals` decimals (16: plain) into a
// buffer of ItemTextColor::kBufChars characters: "..." for the not-yet-known
// marker (either sign), "--" for an invalid number (not finite or beyond
// ±1e18). Returns the buffer.
const wchar_t* toTextValue(double value, uint8_t decimals, wchar_t* buf);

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
