#pragma once
// The spread-mode month-roll root (type 86): an account root that waits,
// armed, for the spread between the old and the new month (the waiting bit 6
// of its flags), then rolls the position. Its account lists it among the
// orders through its order row (kind 2 in the order lists), and the position
// it rolls reserves its volume while it waits.
//
// While it waits, a quote consumer of its own watches both months and calls
// onQuote on the delivering thread, which takes the root lock. The watching
// is never dropped on that thread: the pool drops it. The watching is not
// saved; a waiting root read back watches again when it is resumed. A paused
// root keeps waiting and fires on the first qualifying quote after resume.

#include <memory>
#include <vector>

#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXQuotation/QuoteData.h"

class TransMonthRule;
class VXQuoteHandlerWRefBase;

class TransMonthAccSmartOrder : public AccSmartOrder {
public:
    static constexpr uint16_t kType = 86;
    static constexpr int32_t kRowType = 3;  // the row kind the order grids see

    // The order row of the root, answering for it in the grids.
    class Row : public OrderInfoBase {
    public:
        explicit Row(const TransMonthAccSmartOrder& order) : m_order(order) {}
        int32_t getType() const override { return kRowType; }
        CodeKey getCodeKey() const override { return m_order.getTradeCode(); }
        CodeInfoPtr getCodeInfo() const override;
        // Active while the roll is not finished.
        bool isRevocable() const override { return !m_order.isEnd_s(); }
        const TransMonthAccSmartOrder& order() const { return m_order; }

    private:
        const TransMonthAccSmartOrder& m_order;
    };

    TransMonthAccSmartOrder(const InsertOrderInfoEx& request, uint32_t logType);
    explicit TransMonthAccSmartOrder(const JValue& obj);

    uint16_t getType() const override { return kType; }
    // Rolls at once when the spread is reached already (or the rule is not a
    // spread roll); else watches both months and waits.
    bool start_rw(const StartParam& param) override;
    // Passes the stop on; a roll not yet finished ends cancelled, its
    // watching dropped.
    void stop_rw() override;
    // A waiting root watches again (after a reload nothing is watched).
    bool resume_rw(uint32_t logType) override;
    void release() override;
    // Empty for the columns a roll has no value in; 157 the status, 8157
    // (swap order) true, 3021 the rule's price type.
    FieldValue getValue(int field) const override;
    // Files its row again under its kind-2 key and tells the account's windows.
    void onFinished_rw() override;

    // The row, sharing the root's ownership.
    std::shared_ptr<Row> getRowRef();
    const Row& row() const { return m_row; }
    // The position the roll closes: the old month, on the closed side.
    PosKey getPosKey() const;
    // The lots the position reserves: the order volume while armed.
    int32_t getReservedVolume() const;

    // Whether the spread condition holds on the current quotes; the caller
    // holds the root lock.
    bool isTriggeredUnsafe() const;
    // The spread condition alone: close minus open price against the limit,
    // prices within 1e-6 counting as equal; a buy fires at or below the
    // limit, a sell at or above. An absent price never fires.
    static bool isSpreadReached(char direction, double closePrice, double openPrice, double limit);
    // A quote of either month (on the delivering thread).
    void onQuote(const QuoteDataPtr& quote);
    // Clears the waiting bit; the pool drops the watched quotes.
    void stopWatching();
    // The watched months; empty when nothing is watched.
    std::vector<CodeKey> getWatchedCodes() const;
    const std::shared_ptr<TransMonthRule>& getRule() const { return m_rule; }

private:
    // Watches both months; false when a leg is missing.
    bool watch();
    // Hands the watched quotes to the pool to drop.
    void dropWatch();
    // Builds the roll and sends it; false when it cannot be built or sent.
    bool roll_rw();

    Row m_row{*this};
    std::shared_ptr<TransMonthRule> m_rule;  // from the rule package, set at construction
    std::shared_ptr<VXQuoteHandlerWRefBase> m_watch;  // made on first watch, under the root lock
};

using TransMonthAccSmartOrderRef = std::shared_ptr<TransMonthAccSmartOrder>;
