#pragma once
// The money block of an account or a group: the broker's trading-account
// answer, the values recomputed locally from positions and trades, group sums,
// and one report cell per field id. An absent amount is the largest double.
//
// The trader library's thread writes the block while the UI thread and group
// timers read it. Every field is a relaxed atomic, and a write bumps a sequence
// number before and after it: snapshot() copies the fields again until no write
// overlapped the copy, so a reader's figures all come from one answer (a
// header that showed the balance of one answer beside the margin of the next
// would show a risk that never was).

#include <atomic>
#include <cstdint>
#include <mutex>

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

    // The fields at one moment between writes, for readers that show several.
    struct Snapshot {
        double fields[kFieldCount] = {};
        int32_t tradingDay = 0;

        double get(Field f) const { return fields[f]; }
        double getCloseProfit() const;
        double getBalance() const;
        double getPositionProfit() const;
        // The report cell of a money field id; any other id is an empty value.
        FieldValue getValue(int fieldId, bool riskRatioReciprocal) const;
    };

    // Several writes seen by readers as one (the group's reset and sums): the
    // block's writes inside it are not seen until it ends. Nests.
    class WriteScope {
    public:
        explicit WriteScope(MoneyInfo& money);
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        MoneyInfo& m_money;
    };

    MoneyInfo();
    MoneyInfo(const MoneyInfo&) = delete;
    MoneyInfo& operator=(const MoneyInfo&) = delete;

    // The broker's answer: the broker's fields that moved by 1e-6 or more, the
    // trading day, then recalc. True when anything changed.
    bool update(const CTP_677::CThostFtdcTradingAccountField& rec, const Sums& sums);
    // The local balance and available from the broker's fields and the sums.
    bool recalc(const Sums& sums);
    // Sums another block (one snapshot of it) into this one (group totals): absent
    // addends are skipped, a valid one replaces an absent sum. The trading day is
    // not summed.
    void add(const MoneyInfo& other);
    // Every field back to a fresh block.
    void reset();

    Snapshot snapshot() const;
    // One field alone; snapshot() for several that must agree.
    double get(Field f) const { return m_fields[f].load(std::memory_order_relaxed); }
    int32_t getTradingDay() const { return m_tradingDay.load(std::memory_order_relaxed); }
    double getCloseProfit() const { return snapshot().getCloseProfit(); }
    double getBalance() const { return snapshot().getBalance(); }
    double getPositionProfit() const { return snapshot().getPositionProfit(); }
    // The report cell of a money field id, from one snapshot.
    FieldValue getValue(int fieldId, bool riskRatioReciprocal) const {
        return snapshot().getValue(fieldId, riskRatioReciprocal);
    }

private:
    // Stores `v` when it differs from the field by 1e-6 or more (NaN included).
    // Inside a WriteScope.
    bool storeUnsafe(Field f, double v);
    bool recalcUnsafe(const Sums& sums);
    // The fields as they stand, without waiting for writers: for the writer itself.
    Snapshot copyUnsafe() const;

    std::atomic<double> m_fields[kFieldCount];
    std::atomic<int32_t> m_tradingDay{0};
    // Odd while a write is under way.
    std::atomic<uint32_t> m_seq{0};
    // Writers come from the trader thread and the UI thread's recomputation.
    std::recursive_mutex m_writeLock;
    int m_writeDepth = 0;  // under m_writeLock
};
