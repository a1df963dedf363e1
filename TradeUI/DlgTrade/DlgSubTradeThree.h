#pragma once
// The three-key panel's order form: the futures order form with a row of
// five large buttons below it. "买" and "卖" open at the price each shows,
// "平" closes the selected position (or, with a long and a short and none
// selected, the one chosen in the close-type menu), "撤最新" and "撤全部"
// cancel the instrument's latest or every order. Every order passes the
// order gate, and only then does this form start it in the engine. UI thread
// only.

#include <cstdint>
#include <memory>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "TradeUI/DlgTrade/ButtonTextNumeric.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"

class PosInfoBase;

class DlgSubTradeThree : public DlgSubTradeFutureBase {
public:
    static constexpr int32_t kPartHeight = 306;
    static constexpr int32_t kButtonWidth = 93, kButtonHeight = 78, kButtonGap = 8;

    // A price button: the price above a line at 0.382 of its height, its
    // label below in the style's second font.
    class ButtonTextNumeric : public ButtonTextNumericBase<ButtonRadiusView> {
    public:
        using ButtonTextNumericBase::ButtonTextNumericBase;
        void setTradeStyle(const TradeButtonStyle* style) {
            m_trade = style;
            setButtonStyle(style ? &style->button : nullptr);
        }
        void onPaint(VXDC& dc, const RECT& clip) override;

    private:
        const TradeButtonStyle* m_trade = nullptr;
    };

    explicit DlgSubTradeThree(DlgTradeBase* frame);
    ~DlgSubTradeThree() override;

    void disableTrade() override;
    void enableTrade() override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    int32_t getPartHeight() override;
    int32_t layoutPart(int32_t left, int32_t right, int32_t top) override;
    void updatePrice() override;

    void onButtonClicked(VXButtonView* button) override;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

    // 0 for 市价; the buy button's price for '0', the sell button's for '1'.
    double getPrice(uint8_t priceType, char direction);
    // True when an order was started.
    bool _openOrder(char direction);
    bool _closeOrder();
    void _cancelLatest();
    void _updateCloseButton();

    ButtonTextNumeric& buyButton() { return m_btnBuy; }
    ButtonTextNumeric& sellButton() { return m_btnSell; }
    ButtonTextNumeric& closeButton() { return m_btnClose; }
    VXButtonView& cancelLatestButton() { return m_btnCancelLatest; }
    VXButtonView& cancelAllButton() { return m_btnCancelAll; }

private:
    // Checks the price text, prices, submits and starts a close of `position`.
    bool sendClose(const CodeKey& code, const std::shared_ptr<PosInfoBase>& position);
    bool submit(InsertOrderInfoEx& order, const wchar_t* title, uint32_t logType) {
        return submitOrder(order, title, logType, Configs::getInstance().isConfirmThreeKeyOrder());
    }

    VXButtonConstT<L"买", ButtonTextNumeric> m_btnBuy{this, this};
    VXButtonConstT<L"卖", ButtonTextNumeric> m_btnSell{this, this};
    VXButtonConstT<L"平", ButtonTextNumeric> m_btnClose{this, this};
    VXButtonConstT<L"撤最新", ButtonRadiusView> m_btnCancelLatest{this, this};
    VXButtonConstT<L"撤全部", ButtonRadiusView> m_btnCancelAll{this, this};
};
