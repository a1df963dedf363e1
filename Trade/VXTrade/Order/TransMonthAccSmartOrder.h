#pragma once
// The spread-mode month-roll root (type 86): an account root that waits,
// armed, for the spread between the old and the new month (the waiting bit 6
// of its flags), then rolls the position. Its account lists it among the
// orders through its order row (kind 2 in the order lists), and the position
// it rolls reserves its volume while it waits.
//
// Only what the account's order lists use is here so far: the row, the
// position key, the waiting bit and the stop. The quote trigger and the roll
// chain come with the month-roll rule.

#include <memory>

#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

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
    // Armed: waits for its trigger (nothing is sent yet).
    bool start_rw(const StartParam& param) override;
    // Passes the stop on; a roll not yet finished ends cancelled.
    void stop_rw() override;
    // Files its row again under its kind-2 key and tells the account's windows.
    void onFinished_rw() override;

    // The row, sharing the root's ownership.
    std::shared_ptr<Row> getRowRef();
    const Row& row() const { return m_row; }
    // The position the roll closes: the old month, on the closed side.
    PosKey getPosKey() const;
    // The lots the position reserves: the order volume while armed.
    int32_t getReservedVolume() const;

private:
    Row m_row{*this};
};

using TransMonthAccSmartOrderRef = std::shared_ptr<TransMonthAccSmartOrder>;
