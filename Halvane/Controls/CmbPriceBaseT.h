#pragma once
// The price combo over a list of price types (the order form's lists 2, 5, 4,
// 1, 6, 7; the spread panel's 2, 5, 4, 9). Type 3, a typed price, has no row:
// the edit holds it. UI thread only.

#include <algorithm>
#include <cstdint>

#include "Halvane/Controls/CmbPriceBase.h"
#include "Halvane/Controls/PriceControls.h"
#include "Include/VXLog.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/VXQuotation.h"

template <uint8_t... Types>
class CmbPriceBaseT : public CmbPriceBase, public VXListView::INotify {
public:
    using List = ListPriceTypesT<Types...>;
    using Spin = VXSpinEditT<CmbPrice_Edit>;
    static constexpr int32_t kListWidth = 67, kListRowHeight = 30, kListMaxRows = 10;

    CmbPriceBaseT(VXUIBase* parent, CmbPriceBase::INotify* owner)
        : CmbPriceBase(parent, owner), m_spin(this), m_list(this) {
        showTypeText();
    }

    Spin& spin() { return m_spin; }
    CmbPrice_Edit& edit() { return m_spin.edit(); }
    List& list() { return m_list.list(); }
    // The typed price while the type is 3.
    double getTypedPrice() { return edit().getValue(); }

    // A new instrument: its step and decimals, 对手价, and the market-price rule.
    void setCode(const CodeKey& key) {
        if (key == m_key) return;
        m_key = key;
        if (const CodeInfoPtr info = key ? key.getCodeInfo() : nullptr) {
            if (isValidValue(info->priceTick)) edit().setStep(info->priceTick);
            edit().setDecimals(info->priceDecimals);
        }
        m_type = kCounter;
        showTypeText();
        applyMarketRule();
    }

    // A row of the list chosen; a row past the end takes 对手价 with a record,
    // a refused 市价 changes nothing.
    void selectRow(int32_t row) {
        uint8_t type = kCounter;
        if (row < 0 || static_cast<size_t>(row) >= List::kTypes.size()) VX_ASSERT_FAIL();
        else type = List::kTypes[static_cast<size_t>(row)];
        if (type == 1 && m_marketOff) return;
        if (type == m_type) return;
        m_type = type;
        onCmbSelectChanged();
    }
    // A list choice was made: shows it and tells the owner.
    void onCmbSelectChanged() {
        // A list choice never yields a typed price.
        if (m_type == kLimit) VX_ASSERT_FAIL();
        showTypeText();
        onCmbPriceTypeChanged(&edit(), m_type);
        edit().endInput();
    }
    // A typed price (the quote box's click, the form's own reset).
    void setTypedPrice(double price) {
        const bool changed = m_type != kLimit;
        m_type = kLimit;
        edit().setValueText(price);
        edit().repaint();
        if (changed) onCmbPriceTypeChanged(&edit(), m_type);
        onCmbPriceValueChanged(&edit());
    }
    // Turns the current market-following type into the typed price of one side.
    void updatePrice(bool buy) {
        if (m_type == kLimit) return;
        if (m_type == 0 || m_type == 8 || m_type >= 11) {
            VX_ASSERT_FAIL();
            return;
        }
        if (!m_key) return;
        QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(m_key.getTradeCodeKey());
        if (!quote) return;
        const double price = priceOfType(buy, m_type, *quote);
        // A quote with no price to take leaves the type as it was.
        if (!isValidNumber(price)) return;
        m_type = kLimit;
        edit().setValueText(price);
        edit().repaint();
        onCmbPriceTypeChanged(&edit(), m_type);
    }
    double _getPrice(bool buy, uint8_t type, const QuoteData& quote) const { return priceOfType(buy, type, quote); }

    // The edit's hooks.
    void onEditBeforeChange() override {
        onCmbPriceEditText(&edit());
        if (m_type == kLimit) return;
        m_type = kLimit;
        edit().setText(L"");
        onCmbPriceTypeChanged(&edit(), m_type);
    }
    bool stepPrice(int32_t n) override {
        updatePrice(n > 0);
        // Without a quote a market-following type has no number to step from.
        return m_type == kLimit;
    }
    void toggleList() override {
        if (m_list.isShown()) m_list.close();
        else m_list.show(*this);
    }
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override {
        selectRow(row);
        m_list.close();
    }

    void onSize() override {
        const RECT r = getRect();
        if (!(m_spin.getRect() == r)) m_spin.setRect(r);
    }
    SIZE getSize(int32_t width, int32_t height) override { return m_spin.getSize(width, height); }

private:
    void showTypeText() {
        if (m_type == kLimit) return;
        list().setPriceType(m_type);
        edit().setText(toText(static_cast<PriceType>(m_type)));
        edit().repaint();
    }
    void applyMarketRule() {
        m_marketOff = refusesMarketPrice(m_key);
        list().setMarketDisabled(m_marketOff);
        if (m_marketOff && m_type == 1) {
            m_type = kCounter;
            showTypeText();
        }
    }

    Spin m_spin;
    PopCmbListViewT<List> m_list;
};

// The order form's price combo.
using CmbPriceFuture = CmbPriceBaseT<2, 5, 4, 1, 6, 7>;
