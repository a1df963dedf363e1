#pragma once
// A position of one account in one instrument, direction and hedge flag: its
// today and yesterday volumes, what live closing, exercise and abandon orders
// hold frozen, the volumes left to close, prices, margin, profit, market value
// and option greeks, and the report values every position grid reads.
//
// Positions are held by shared pointers; report code reads constant positions
// without the owner's lock. Volume arithmetic is signed; the writers keep the
// frozen counters within the volumes, and each getter that finds them broken
// writes a record and answers what it computed.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/PosKey.h"

class AccountBase;
class MoneyInfo;

// Latest price × volume × multiple of an option position, negated for a
// short; the largest double for another kind, the not-yet marker without the
// instrument or its quote.
double optionMarketValue(const PosKey& pos, int64_t volume);
// The same with the instrument's record already looked up (null: none).
double optionMarketValue(const PosKey& pos, int64_t volume, const CodeInfoPtr& info);
// A greek of the instrument × volume, negated for a short; the largest double
// (with a record) without the instrument.
double positionGreek(const PosKey& pos, int64_t volume, double (CodeInfo::*of)() const);

// The instrument record and its price decimals from one catalogue look-up:
// a report value reads them once, not once per fact, because a quote change
// recomputes every value of every position.
struct PosCodeFacts {
    explicit PosCodeFacts(const CodeKey& code);
    CodeInfoPtr info;
    uint8_t priceDecimals = 2;  // the record's, at least 2
    uint8_t decimalsOr16 = kPlainDecimals;  // the record's, 16 without one
};

class PosInfoBase : public PosKey {
public:

    PosInfoBase() = default;
    PosInfoBase(const PosKey& key, bool split) : PosKey(key), split(split) {}
    ~PosInfoBase() override = default;

    virtual FieldValue getValue(int field) const;
    virtual const wchar_t* getText(int field, ItemTextColor& cell) const;
    virtual double getOpenPrice() const = 0;
    virtual double getOpenCost() const = 0;
    virtual double getPosPrice() const = 0;
    virtual double getMargin() const { return margin; }

    int32_t getVolume() const;
    int32_t getAvailable() const;
    int32_t getTdAvailable() const;
    int32_t getYdAvailable() const;
    int32_t getTdFrozen() const;
    double calcPL() const { return calcPL(code.getCodeInfo()); }
    double calcPosPL() const { return calcPosPL(code.getCodeInfo()); }
    double getMarketValue() const { return optionMarketValue(*this, getVolume()); }
    // The same with the record already looked up.
    double calcPL(const CodeInfoPtr& info) const { return calcPLs(info).first; }
    double calcPosPL(const CodeInfoPtr& info) const { return calcPLs(info).second; }
    // (calcPL, calcPosPL) from one quote look-up: the money sums read both of
    // every position on each quote change.
    std::pair<double, double> calcPLs(const CodeInfoPtr& info) const;
    double getMarketValue(const CodeInfoPtr& info) const { return optionMarketValue(*this, getVolume(), info); }
    double getDelta() const;
    double getGamma() const;
    double getVega() const;
    double getTheta() const;
    double getRho() const;
    // As getText, with field 8102 (margin share of balance plus option value)
    // computed from the money block; `optionMarketValue` is the account's.
    const wchar_t* getValueWithMoney(const MoneyInfo& money, double optionMarketValue, int field,
                                     ItemTextColor& cell) const;

    // The order that closes the whole position; none (with the error record
    // shown to the user) when the instrument or its quote is missing. The
    // smart-order engine starts it under kLogUserCloseAll.
    std::optional<InsertOrderInfoEx> getCloseAllOrder(const std::shared_ptr<AccountBase>& account,
                                                      PriceType priceType) const;

    int32_t ydVolume = 0;
    int32_t tdVolume = 0;
    int32_t ydCloseFrozen = 0;
    int32_t tdCloseFrozen = 0;
    int32_t ydExecFrozen = 0;
    int32_t tdExecFrozen = 0;
    int32_t ydAbandonFrozen = 0;
    int32_t tdAbandonFrozen = 0;
    bool split = false;
    double margin = 0;

private:
    double greek(double (CodeInfo::*of)() const) const;
};
