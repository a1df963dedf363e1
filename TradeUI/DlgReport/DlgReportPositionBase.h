#pragma once
// The quick actions every position grid offers on the position its message
// group has selected: close all, close 100 / 50 / 30 %, reverse and lock.
// Each builds one order for the selected account or group, passes the
// order-entry confirmation ("t9") and starts it through the smart-order
// entry; close-all asks the account to close its positions itself. Failures
// are error boxes over the grid's window and nothing is sent. UI thread only.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "VXQuotation/VXQuoteHandler.h"

class PosInfoBase;
class VXUIBase;

// Lets the message groups keep the direction of a selected position while the
// account or group holds it (a position row hands over instrument, direction
// and hedge flag). Installed once at start-up.
void installPositionLookup();

// The instruments of the positions of a selected account, or of the totals of
// a selected group; nothing for no selection.
CodeKeySet positionCodesOf(const SelAccGroup& selection);

class DlgReportPositionBase {
public:
    static constexpr const wchar_t* kNoAccount = L"请选择账号";
    static constexpr const wchar_t* kNoPosition = L"请选择持仓";
    static constexpr const wchar_t* kNoVolume = L"持仓数量为0";
    static constexpr const wchar_t* kNoAvailable = L"可用数量为0";
    static constexpr const wchar_t* kReverseLabel = L"快捷反手";
    static constexpr const wchar_t* kCloseAllTitle = L"下单确认：全部平仓";
    static constexpr const wchar_t* kCloseAllQuestion = L"当前所有合约持仓全部平仓，请确认是否继续下单？";

    DlgReportPositionBase() = default;
    DlgReportPositionBase(const DlgReportPositionBase&) = delete;
    DlgReportPositionBase& operator=(const DlgReportPositionBase&) = delete;
    virtual ~DlgReportPositionBase() = default;

    // The price type is the tool bar's: 1 market, 2 counter-party.
    virtual void onBtnAllClose(uint8_t priceType);
    virtual void onBtnClose100(uint8_t priceType);
    virtual void onBtnClose50(uint8_t priceType);
    virtual void onBtnClose30(uint8_t priceType);
    virtual void onBtnReverse(uint8_t priceType);
    virtual void onBtnLock(uint8_t priceType);
    // The message group's selected account or group, and its selected item.
    virtual SelAccGroup getSelAccGroup() = 0;
    virtual SelItemKey getSelItemKey() = 0;

    // Closes the percentage of the whole position that the log type names
    // (3309 30 %, 3310 50 %, 3311 100 %).
    void closePercent(uint32_t logType, uint8_t priceType);
    // round(total × percent / 100), halves away from zero, at least 1.
    static int32_t percentVolume(int32_t total, int32_t percent);
    // The order of a quick action on a position: the opposite direction, the
    // position's instrument and hedge flag, priced later from the price type.
    static InsertOrderInfoEx quickOrder(const PosInfoBase& position, const SelAccGroup& target, char offsetFlag,
                                        int32_t volume, uint8_t priceType);

    // The list close-all works on: the panel's summary list (1 futures, 2 options).
    void setCloseAllList(int listType) { m_closeAllList = listType; }
    int closeAllList() const { return m_closeAllList; }

protected:
    // The view whose window owns the boxes.
    virtual VXUIBase* actionView() = 0;

private:
    // The selected account or group and its position of the selected item;
    // an error box and nothing when either is missing.
    std::shared_ptr<PosInfoBase> selectedPosition(SelAccGroup& target);

    int m_closeAllList = 1;
};
