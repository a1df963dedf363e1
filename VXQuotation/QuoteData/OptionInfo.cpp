/*
 * Resolves the underlying named in an option record to catalogue keys, renders the record's
 * columns for a grid, and orders records for a set. setUnderlyingCode writes plain fields without
 * a lock, so it has to run before the record is shared. The comparison overloads all go through
 * keyOf, which lets a set of records be searched by a bare key pointer.
 */
#include "VXQuotation/QuoteData/OptionInfo.h"

#include <cstring>
#include <string_view>

#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"

void OptionInfo::setUnderlyingCode(const char* text) {
    if (!text) return;
    std::string_view code(text);
    std::string_view suffix;
    if (const size_t dot = code.find('.'); dot != std::string_view::npos) {
        // "ab.XYZ" gives suffix "XYZ" and code "ab". The split is at the first dot, and suffix
        // characters past the eighth are dropped.
        suffix = code.substr(dot + 1, kMaxSuffixChars);
        code = code.substr(0, dot);
    }
    // A longer code could name no instrument: nothing is resolved from it.
    if (code.empty() || code.size() > TradeCodeKey::kMaxCode) {
        VXLOG_WARN("option underlying \"{}\" refused", text);
        VX_ASSERT_FAIL();
        return;
    }
    // string_view::copy writes no terminator, so the next line adds it; the cut to kMaxSuffixChars
    // keeps that index inside the array.
    suffix.copy(underlyingSuffix, suffix.size());
    underlyingSuffix[suffix.size()] = 0;
    underlyingKey = CodeInfos::getInstance().getTradeCodeKey(code);
    if (CodeInfoPtr info = underlyingKey ? underlyingKey.getCodeInfo() : nullptr) underlyingCodeKey = CodeKey(*info);
    if (!underlyingCodeKey) VX_ASSERT_FAIL();
}

const wchar_t* OptionInfo::getFieldValue(int column, ItemTextColor& cell) const {
    FieldValue value;
    switch (column) {
    case kColVolatility:
        // The absent volatility times 100 is not finite and shows "--".
        value = FieldValue::ofDouble(FVT_PRICE, volatility * 100, 2);
        break;
    case kColOptionUnit: value = FieldValue::ofInt(FVT_INT, optionUnit); break;
    case kColExerciseStyle:
        // Not sent: no text (the style text function writes the record).
        value = FieldValue::ofChar(FVT_EXERCISE_STYLE, exerciseStyle);
        break;
    default: break;
    }
    std::shared_ptr<const void> row = std::move(cell.rowOwner);
    return cell.set(std::move(value), std::move(row));
}

const CodeKeyBase* LessOptionInfo::keyOf(const OptionInfoPtr& info) {
    if (!info || !info->code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return info->code.get();
}

bool LessOptionInfo::operator()(const OptionInfoPtr& a, const OptionInfoPtr& b) const {
    // std::less orders even pointers to unrelated objects, which a plain < does not guarantee.
    return std::less<const CodeKeyBase*>()(keyOf(a), keyOf(b));
}

bool LessOptionInfo::operator()(const OptionInfoPtr& a, const CodeKeyBase* b) const {
    return std::less<const CodeKeyBase*>()(keyOf(a), b);
}

bool LessOptionInfo::operator()(const CodeKeyBase* a, const OptionInfoPtr& b) const {
    return std::less<const CodeKeyBase*>()(a, keyOf(b));
}
