#pragma once
// An exchange order of a logged-in account as the latest broker report shows
// it, in the system's own types, and the row interface of the order grids.
//
// Records are made only by OrderInfos, held by shared pointers, and change
// only inside OrderInfos::onRtnOrder (under the collection's exclusive lock)
// and getExchangeID (which fills the exchange id once); readers take the
// collection's lock shared, or read a record they hold while no report of it
// can arrive.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeKey.h"

class TradedInfo;

// The row interface of the order grids; exchange orders answer kind 1.
class OrderInfoBase {
public:
    static constexpr int32_t kTypeExchangeOrder = 1;
    static constexpr int kColumnCheck = 8071;

    virtual ~OrderInfoBase() = default;
    virtual int32_t getType() const = 0;
    // The display text of a column, written into the cell.
    virtual const wchar_t* getText(int column, ItemTextColor& cell) const;
    virtual FieldValue getValue(int column) const { (void)column; return FieldValue(); }
    virtual CodeKey getCodeKey() const = 0;
    virtual CodeInfoPtr getCodeInfo() const = 0;
    virtual bool isRevocable() const = 0;

    // The row's check mark in the account order grid: set on the UI thread, read
    // by cancel-all on a pool thread. It orders nothing else, hence relaxed.
    bool isChecked() const { return m_checked.load(std::memory_order_relaxed); }
    void setChecked(bool on) { m_checked.store(on, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_checked{false};
};

// The price type of a CTP OrderPriceType: '1' market, '2' limit, '3' counter
// (best price), '4' last, 'G' five levels; any other a record and None.
PriceType fromCTP_PriceType(char ctpPriceType);

class OrderInfo : public OrderInfoBase, public OrderKeyView, public std::enable_shared_from_this<OrderInfo> {
public:
    explicit OrderInfo(const CTP_677::CThostFtdcOrderField& rec);
    ~OrderInfo() override = default;

    // Leg pairing of a combination order; nothing for a plain one.
    virtual void addTradedInfo(const std::shared_ptr<TradedInfo>& trade) { (void)trade; }

    int32_t getType() const override { return kTypeExchangeOrder; }
    const wchar_t* getText(int column, ItemTextColor& cell) const override;
    FieldValue getValue(int column) const override;
    CodeKey getCodeKey() const override { return codeKey; }
    CodeInfoPtr getCodeInfo() const override { return codeKey.getCodeInfo(); }
    bool isRevocable() const override;
    int32_t getOrderKey() const override { return orderKey; }

    // A later report of the same order (OrderInfos holds its lock). False when
    // the report would lower the traded volume and was dropped.
    bool changeTo(const CTP_677::CThostFtdcOrderField& rec);

    bool isCanceled() const;
    // The limit price; the largest double for a market order.
    double getPrice() const;
    // The record's exchange id, else the instrument's (stored on first use).
    std::string getExchangeID() const;
    void fillOrderAction(CTP_677::CThostFtdcInputOrderActionField& action) const;
    // Untraded volume still in the book: 0 once the order has left it
    // (isOrderInBook), else the volume less the larger of the traded volume
    // its last report gave and the fills booked for it. Fills often come
    // before the report that counts them; the volume they closed is no
    // longer held back by the order.
    int32_t getLiveVolume() const;
    // A new fill of this order (not a combination's leg fill), booked under
    // the suit's mutex.
    void addTradedVolume(int32_t traded);
    // Ordered less traded, whatever the status (never below 0).
    int32_t getUntradedVolume() const;

    const CodeKey codeKey;
    const int32_t requestId;
    // The session that sent the order: a request id means something only within it.
    const int32_t frontId;
    const int32_t sessionId;
    const int32_t orderKey;
    const char direction;
    const char hedgeFlag;
    const char offsetFlag;
    const PriceType priceType;
    const char timeCondition;
    const char volumeCondition;
    const bool swapOrder;
    const double limitPrice;
    const int32_t volume;
    int32_t insertDate = 0;
    int32_t orderDate = 0;
    int32_t insertTime = -1;
    int32_t tradedVolume = 0;
    OrderStatus status = OrderStatus::StatusUnknown;
    const wchar_t* statusText = L"";
    // Replaced, never edited, by later reports: a grid cell that borrowed the
    // old text keeps it alive.
    std::shared_ptr<const std::wstring> getStatusMsg() const { return statusMsg_.load(); }
    char orderRef[13] = {};
    TradeID_t orderSysID;
    char orderLocalID[13] = {};
    // The log type of the final order that sent it; set once by the account.
    std::atomic<int32_t> sourceLogType{0};

private:
    // Checks of a later report against the record: each mismatch one record.
    void checkSameOrder(const CTP_677::CThostFtdcOrderField& rec) const;
    std::atomic<std::shared_ptr<const std::wstring>> statusMsg_;
    std::atomic<int32_t> tradedSeen_{0};  // volume of the fills booked for it

    mutable std::mutex exchangeLock_;  // the exchange id is filled once, from any thread
    mutable char exchangeID_[9] = {};
};

using OrderInfoPtr = std::shared_ptr<OrderInfo>;
