#pragma once
// The position tool bar under the position grids: six action buttons
// ("全部平仓", "平仓100%", "平仓50%", "平仓30%", "反手", "锁仓") and the price
// type the actions take ("市价" or "对手价"). The panel, not the tool bar,
// hears the buttons and runs the action on its current grid. UI thread only.

#include <array>
#include <cstdint>

#include "Halvane/Controls/PriceControls.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXCtrl/VXUIBase.h"
#include "VXQuotation/CodeKey.h"

class DlgPosTools : public VXUIBase {
public:
    static constexpr int32_t kMargin = 8, kChildWidth = 70, kBandHeight = 20;  // 96-DPI units
    enum Action : int32_t { kAllClose = 0, kClose100, kClose50, kClose30, kReverse, kLock, kActionCount };

    // The combo of the price type; market price may be refused for the
    // selected instrument.
    class _CmbPriceType : public VXUIBaseFrame<VXComboBoxViewBaseT<ListPriceTypesT<1, 2>>> {
    public:
        explicit _CmbPriceType(VXUIBase* parent = nullptr);
        uint8_t getPriceType() { return dropList().getPriceType(); }
        bool isMarketRefused() { return dropList().isMarketDisabled(); }
        // The market-price rule for a newly selected instrument (none: allowed).
        void onSelCode(const CodeKey& code);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;
    };

    explicit DlgPosTools(VXButtonView::INotify* owner);

    void onSize() override;

    // The action of a tool-bar button, or -1 for another button.
    int32_t actionOf(const VXButtonView* button) const;
    VXButtonView& button(int32_t action) { return *m_buttons[static_cast<size_t>(action)]; }
    _CmbPriceType& priceCombo() { return m_price; }
    uint8_t getPriceType() { return m_price.getPriceType(); }

private:
    VXButtonConstT<L"全部平仓", ButtonBorderRadiusView> m_allClose;
    VXButtonConstT<L"平仓100%", ButtonBorderRadiusView> m_close100;
    VXButtonConstT<L"平仓50%", ButtonBorderRadiusView> m_close50;
    VXButtonConstT<L"平仓30%", ButtonBorderRadiusView> m_close30;
    VXButtonConstT<L"反手", ButtonBorderRadiusView> m_reverse;
    VXButtonConstT<L"锁仓", ButtonBorderRadiusView> m_lock;
    std::array<VXButtonView*, kActionCount> m_buttons;
    _CmbPriceType m_price;
};
