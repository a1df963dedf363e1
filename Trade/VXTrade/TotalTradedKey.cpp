/*
 * Gives trade totals one sort order by instrument, hedge flag, direction and offset flag,
 * whichever kind of key is compared. Trade records and stored entries both copy their fields into
 * a StoredTotalTradedKey, and the three comparator overloads all rest on TotalTradedKey::compare,
 * so an ordered container can be searched by a bare key without building an entry.
 */
#include "Trade/VXTrade/TotalTradedKey.h"

#include <cstring>

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"

namespace {

template <class T>
int cmp3(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Stops at cap when no terminator comes earlier, so a completely filled character array is not
// read past its end.
std::string boundedCode(const char* text, size_t cap) { return std::string(text, strnlen(text, cap)); }

}  // namespace

// The first difference decides: with equal codes, hedge '1' against '3' gives -1 whatever the
// directions are.
int TotalTradedKey::compare(const TotalTradedKey& a, const TotalTradedKey& b) {
    int c = std::strcmp(a.getTradeCode(), b.getTradeCode());
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.getHedgeFlag() != b.getHedgeFlag())
        return cmp3(static_cast<uint8_t>(a.getHedgeFlag()), static_cast<uint8_t>(b.getHedgeFlag()));
    if (a.getDirection() != b.getDirection())
        return cmp3(static_cast<uint8_t>(a.getDirection()), static_cast<uint8_t>(b.getDirection()));
    return cmp3(static_cast<uint8_t>(a.getOffsetFlag()), static_cast<uint8_t>(b.getOffsetFlag()));
}

TradeRecordTotalKey::TradeRecordTotalKey(const CTP_677::CThostFtdcTradeField& rec)
    : TradeRecordTotalKey(rec, static_cast<DirectionType>(rec.Direction), static_cast<OCType>(rec.OffsetFlag)) {}

// Direction and offset come from the caller, but the instrument and hedge flag are still the
// record's.
TradeRecordTotalKey::TradeRecordTotalKey(const CTP_677::CThostFtdcTradeField& rec, DirectionType direction,
                                         OCType offset)
    : StoredTotalTradedKey(boundedCode(rec.InstrumentID, sizeof(rec.InstrumentID) - 1), direction, offset,
                           static_cast<HedgeType>(rec.HedgeFlag)) {}

CodeKey StoredTotalTradedKey::getTradeCodeKey() const {
    return CodeInfos::getInstance().getTradeCodeKey(getTradeCode());
}

InstrumentTradedInfo::InstrumentTradedInfo(const TotalTradedKey& key)
    : StoredTotalTradedKey(boundedCode(key.getTradeCode(), kMaxCode), key.getDirection(), key.getOffsetFlag(),
                           key.getHedgeFlag()) {}

bool LessInstrumentTradedInfoRef::operator()(const std::shared_ptr<InstrumentTradedInfo>& a,
                                             const std::shared_ptr<InstrumentTradedInfo>& b) const {
    // Null sorts before every entry and two nulls are equal, which keeps the ordering strict; the
    // two overloads below follow the same rule.
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return !a && b;
    }
    return TotalTradedKey::compare(*a, *b) < 0;
}

bool LessInstrumentTradedInfoRef::operator()(const std::shared_ptr<InstrumentTradedInfo>& a,
                                             const TotalTradedKey& b) const {
    if (!a) {
        VX_ASSERT_FAIL();
        return true;
    }
    return TotalTradedKey::compare(*a, b) < 0;
}

bool LessInstrumentTradedInfoRef::operator()(const TotalTradedKey& a,
                                             const std::shared_ptr<InstrumentTradedInfo>& b) const {
    if (!b) {
        VX_ASSERT_FAIL();
        return false;
    }
    return TotalTradedKey::compare(a, *b) < 0;
}
