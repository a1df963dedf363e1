#pragma once
// A small order form of the tests' own under the order panel frame: records
// what the frame hands it. By default it takes any item; `combinationsOnly`
// makes it refuse every instrument without '&', as a spread form refuses
// plain contracts.

#include <cstdint>
#include <vector>

#include "Trade/VXTrade/SelItemKey.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXCtrl/VXWnd.h"

namespace ordertest {

class RecordingSubPanel : public VXUIBase {
public:
    explicit RecordingSubPanel(DlgTradeBase* frame) : VXUIBase(frame) {}

    bool canSelectItem(const SelItemKey& item) {
        if (!combinationsOnly) return true;
        return item.code && item.code.isComboCode();
    }
    void setSelItemKey(const SelItemKey& item) { items.push_back(item); }
    bool isCodeLocked() const { return locked; }
    void onPreUserWndMsg(uint32_t, const void*) {}
    void onUserWndMsg(uint32_t id, const void*) { msgs.push_back(id); }
    void onLayoutModeChanged(bool narrow) { modes.push_back(narrow); }
    void onQuotePriceClicked(uint8_t, double price) { prices.push_back(price); }
    int32_t getTitleRowHeight() const { return 24; }
    SIZE getSize(int32_t, int32_t) override {
        const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
        return SIZE{static_cast<int32_t>(416 * s), static_cast<int32_t>(200 * s)};
    }

    bool combinationsOnly = false;
    bool locked = false;
    std::vector<SelItemKey> items;
    std::vector<uint32_t> msgs;
    std::vector<bool> modes;
    std::vector<double> prices;
};

}  // namespace ordertest
