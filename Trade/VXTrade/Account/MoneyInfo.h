#pragma once
// The money block of an account or a group: the broker's trading-account
// answer, the values recomputed locally from positions and trades, group sums,
// and one report cell per field id. An absent amount is the largest double.
//
// The trader library's thread writes the block while the UI thread and group
// timers read it, so every field is a relaxed atomic: a reader may see a mix of
// old and new fields of one refresh, never a torn value.

#include <atomic>
#include <cstdint>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"

class MoneyInfo {
public:
    enum Field : int {
        kDeposit,
        kWithdraw,
        kBalance,
        kPreBalance,
        kCloseProfit,
        kPositionProfit,
        kCurrMargin,
        kFrozenMargin,
        kCommission,
        kFrozenCommission,
        kWithdrawQuota,
        kAvailable,
        kPremium,
        kReserved,
        kCalcBalance,
        kCalcAvailable,
        kCalcPositionProfit,
        kCalcCloseProfit,
        kOptionMarketValue,
        kFloatingProfit,
        kFieldCount,
    };

    // What the positions and the day's trade records sum to; the account takes
    // it from its position suit.
    struct Sums {
        double optionMarketValue = INVALID_VALUE;
        double floatingProfit = INVALID_VALUE;
        double calcPositionProfit = INVALID_VALUE;
        double calcCloseProfit = INVALID_VALUE;
        double premium = 0;
    };

    MoneyInfo();
    MoneyInfo(const MoneyInfo&) = delete;
    MoneyInfo& operator=(const MoneyInfo&) = delete;

    // The broker's answer: the broker's fields that moved by 1e-6 or more, the
    // trading day, then recalc. True when anything changed.
    bool update(const CTP_677::CThostFtdcTradingAccountField& rec, const Sums& sums);
    // The local balance and available from the broker's fields and the sums.
    bool recalc(const Sums& sums);
    // Sums another block into this one (group totals): absent addends are
    // skipped, a valid one replaces an absent sum. The trading day is not summed.
    void add(const MoneyInfo& other);
    // Every field back to a fresh block.
    void reset();

    double get(Field f) const { return m_fields[f].load(std::memory_order_relaxed); }
    int32_t getTradingDay() const { return m_tradingDay.load(std::memory_order_relaxed); }
    double getCloseProfit() const;
    double getBalance() const;
    double getPositionProfit() const;
    // The report cell of a money field id; any other id is an empty value.
    FieldValue getValue(int fieldId, bool riskRatioReciprocal) const;

private:
    // Stores `v` when it differs from the field by 1e-6 or more (NaN included).
    bool store(Field f, double v);

    std::atomic<double> m_fields[kFieldCount];
    std::atomic<int32_t> m_tradingDay{0};
};
