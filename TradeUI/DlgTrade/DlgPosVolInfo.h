#pragma once
// The order form's position line: how much can be bought and sold
// ("可买≤ 可卖≤", from the account's maximum-volume answers), the long and
// short volumes of the frame's instrument for the window group's account or
// group, and their floating profit in a label at the right. A press on a
// non-zero figure makes its direction the group item's. It reads positions
// under the account's shared lock; it changes no order. UI thread only.

#include <cstdint>

#include "Trade/VXTrade/PosKey.h"
#include "VXCtrl/VXUIBase.h"

class DlgTradeBase;

class DlgPosVolInfo : public VXUIBase {
public:
    // The profit label: "盈亏:" and the long and short floating profits.
    class LabelPrice : public VXUIBase {
    public:
        LabelPrice(DlgPosVolInfo* parent) : VXUIBase(parent), m_owner(parent) {}
        void onPaint(VXDC& dc, const RECT& clip) override;
        // The two profits as painted; NaN where none (tests read them).
        std::pair<double, double> profits() const;

    private:
        DlgPosVolInfo* m_owner;
    };

    explicit DlgPosVolInfo(VXUIBase* parent, DlgTradeBase* frame);

    // The buy side's figure goes until its answer arrives; the sell side's
    // stays until its own answer replaces it.
    void clearMaxVolumes();
    void refreshPositions();
    // 1034 (maximum-volume answers) and 4104 (quotes); other ids do nothing.
    void onUserWndMsg(uint32_t id, const void* payload);

    int32_t maxBuy() const { return m_maxBuy; }
    int32_t maxSell() const { return m_maxSell; }
    int32_t longVolume() const { return m_long; }
    int32_t shortVolume() const { return m_short; }
    // The maximum-volume text, empty while hidden.
    std::wstring maxVolumeText() const;
    // Whether the positions are shown: a selection and a trade key.
    bool showsPositions();
    LabelPrice& profitLabel() { return m_profit; }

    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

private:
    // The position of the frame's instrument on one side.
    PosKey sideKey(char direction) const;
    int32_t px(double units) const;

    DlgTradeBase* m_frame;
    int32_t m_maxBuy = -1, m_maxSell = 0;  // -1: no answer yet, nothing shown
    int32_t m_long = -1, m_short = -1;
    int32_t m_labelEnd = 0, m_split = 0, m_end = 0;
    LabelPrice m_profit;
};
