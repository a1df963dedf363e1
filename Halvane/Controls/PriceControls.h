#pragma once
// The price-type list and the price spin edit of the order panels and the
// report grids' pop-up editors. UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "Halvane/Controls/TradeTypeCombos.h"
#include "Include/VXBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeKey.h"

// The price types given as template values, one row each with its display
// text, in that order. The current type starts as the first. While market
// price is not allowed, its row (type 1) is drawn disabled and cannot be taken.
template <uint8_t... Types>
class ListPriceTypesT : public VXComboBoxListCheck {
public:
    static constexpr std::array<uint8_t, sizeof...(Types)> kTypes{Types...};
    static constexpr uint8_t kMarketPrice = 1;

    using VXComboBoxListCheck::VXComboBoxListCheck;

    uint8_t getPriceType() const { return m_type; }
    // The row's type becomes current; true when it changed. A row past the
    // end, or the market row while it is not allowed, changes nothing.
    bool setCurRow(int32_t row) {
        if (row < 0 || row >= getRowCount() || isRowDisabled(row)) return false;
        const uint8_t type = kTypes[static_cast<size_t>(row)];
        if (type == m_type) return false;
        m_type = type;
        return true;
    }
    // Sets the type directly (a type not listed is refused with a record).
    bool setPriceType(uint8_t type) {
        for (uint8_t t : kTypes)
            if (t == type) {
                const bool changed = type != m_type;
                m_type = type;
                return changed;
            }
        VX_ASSERT_FAIL();
        return false;
    }
    void setMarketDisabled(bool disabled) {
        m_noMarket = disabled;
        repaint();
    }
    bool isMarketDisabled() const { return m_noMarket; }
    bool isRowDisabled(int32_t row) const {
        return m_noMarket && row >= 0 && static_cast<size_t>(row) < kTypes.size() &&
               kTypes[static_cast<size_t>(row)] == kMarketPrice;
    }

    int32_t getRowCount() override { return static_cast<int32_t>(kTypes.size()); }
    std::wstring getRowText(int32_t row) override {
        if (row < 0 || row >= getRowCount()) return {};
        return toText(static_cast<PriceType>(kTypes[static_cast<size_t>(row)]));
    }
    int32_t getCurRow() override {
        for (size_t i = 0; i < kTypes.size(); ++i)
            if (kTypes[i] == m_type) return static_cast<int32_t>(i);
        return -1;
    }
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override {
        if (!isRowDisabled(ctx.row)) {
            VXComboBoxListCheck::drawRow1(dc, ctx);
            return;
        }
        const std::wstring text = getRowText(ctx.row);
        RECT c = ctx.contentRect;
        c.left += static_cast<int32_t>(4 * scaleX());
        if (const ListViewStyle* s = listStyle()) dc.setTextColor(s->textDisabled);
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }

private:
    uint8_t m_type = kTypes[0];
    bool m_noMarket = false;
};

// A price spin edit for one instrument: its step and decimals are the
// instrument's price tick; stepping an empty edit starts from the
// instrument's latest price, or from 0 without a quote.
template <class Edit = VXEditPrice>
class SpinPriceT : public VXSpinEditNotifyT<Edit> {
public:
    using VXSpinEditNotifyT<Edit>::VXSpinEditNotifyT;

    // The instrument; a key without a valid tick keeps the step it had.
    void setCode(const CodeKey& key) {
        m_key = key;
        double tick = 0;
        if (getCodePriceTick(key, tick)) this->edit().setStep(tick);
    }
    const CodeKey& getCode() const { return m_key; }

    void onSpinStep(int32_t n) override {
        VXSpinEditNotifyT<Edit>::onSpinStep(n);
        if (!this->edit().getText().empty()) return;
        double price = 0;
        if (!m_key || !CatalogueServices::getNewPrice(m_key, price) || !isValidValue(price)) price = 0;
        this->edit().setValueText(price);
    }

private:
    CodeKey m_key;
};

using SpinPrice = SpinPriceT<>;
