#pragma once
// Keys of per-instrument trade totals (instrument, direction, offset, hedge)
// and the stored totals entries that the position records fill.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

class TotalTradedKey : public ItemTradeKeyView {
public:
    virtual DirectionType getDirection() const = 0;
    virtual OCType getOffsetFlag() const = 0;
    virtual HedgeType getHedgeFlag() const = 0;

    // Three-way: trade code text, then hedge flag, direction, offset flag.
    static int compare(const TotalTradedKey& a, const TotalTradedKey& b);

protected:
    ~TotalTradedKey() = default;
};

// A totals key that holds its own copy of the four fields.
class StoredTotalTradedKey : public TotalTradedKey {
public:
    const char* getTradeCode() const override { return code_.c_str(); }
    CodeKey getTradeCodeKey() const override;
    DirectionType getDirection() const override { return direction_; }
    OCType getOffsetFlag() const override { return offset_; }
    HedgeType getHedgeFlag() const override { return hedge_; }

protected:
    StoredTotalTradedKey(std::string code, DirectionType direction, OCType offset, HedgeType hedge)
        : code_(std::move(code)), direction_(direction), offset_(offset), hedge_(hedge) {}
    ~StoredTotalTradedKey() = default;

private:
    std::string code_;
    DirectionType direction_;
    OCType offset_;
    HedgeType hedge_;
};

// A CTP trade record seen as a totals key, with its own direction and offset or
// with the caller's.
class TradeRecordTotalKey final : public StoredTotalTradedKey {
public:
    explicit TradeRecordTotalKey(const CTP_677::CThostFtdcTradeField& rec);
    TradeRecordTotalKey(const CTP_677::CThostFtdcTradeField& rec, DirectionType direction, OCType offset);
};

// The stored totals entry of one key.
class InstrumentTradedInfo : public StoredTotalTradedKey {
public:
    static constexpr size_t kMaxCode = 80;

    explicit InstrumentTradedInfo(const TotalTradedKey& key);
    virtual ~InstrumentTradedInfo() = default;

    // True for the entry of opening trades.
    virtual bool isOpen() const = 0;
};

class OpenInstrumentTradedInfo final : public InstrumentTradedInfo {
public:
    using InstrumentTradedInfo::InstrumentTradedInfo;
    bool isOpen() const override { return true; }

    int32_t openVolume = 0;
    int32_t closedVolume = 0;
    int32_t todayOpenLeft = 0;  // today's opened volume still there for close-today matching
};

class CloseInstrumentTradedInfo final : public InstrumentTradedInfo {
public:
    using InstrumentTradedInfo::InstrumentTradedInfo;
    bool isOpen() const override { return false; }
};

// Orders totals entries by their keys; a null entry writes a record.
struct LessInstrumentTradedInfoRef {
    using is_transparent = void;
    bool operator()(const std::shared_ptr<InstrumentTradedInfo>& a,
                    const std::shared_ptr<InstrumentTradedInfo>& b) const;
    bool operator()(const std::shared_ptr<InstrumentTradedInfo>& a, const TotalTradedKey& b) const;
    bool operator()(const TotalTradedKey& a, const std::shared_ptr<InstrumentTradedInfo>& b) const;
};
