#pragma once
// The concrete order panel frame over its three parts. The quote box is built
// first, then the order form (the sub panel), the rule manager and the
// collapse button; then the frame offers itself the group's current item.
//
// What the frame asks of its sub panel:
//   Sub(DlgTradeBase* frame)                       adds itself as the frame's child
//   bool canSelectItem(const SelItemKey&)          the form's test of an item
//   void setSelItemKey(const SelItemKey&)
//   bool isCodeLocked() const                      the form's instrument lock
//   void onPreUserWndMsg(uint32_t, const void*), void onUserWndMsg(uint32_t, const void*)
//   void onLayoutModeChanged(bool narrow)
//   void onQuotePriceClicked(uint8_t row, double price)
//   int32_t getTitleRowHeight() const              the collapse button's row (96-DPI units)
//   RECT getQuoteLineRect() (optional)             the line the button is centred on, else the top row
//   SIZE getSize(int32_t, int32_t)                 its preferred width and height
// UI thread only.

#include <cstdint>
#include <type_traits>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "TradeUI/DlgTrade/BtnFiveShowHide.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

template <class QuoteBox, class Sub, class RuleManager>
class DlgTradeBaseT : public DlgTradeBase {
public:
    explicit DlgTradeBaseT(VXUIBase* parent = nullptr)
        : DlgTradeBase(parent), m_box(this, this), m_sub(this), m_rules(this), m_btn(this) {
        setSelItemKey(getGroupSelItemKey());
    }

    QuoteBox& quoteBox() { return m_box; }
    Sub& subPanel() { return m_sub; }
    RuleManager& ruleManager() { return m_rules; }
    BtnFiveShowHide& showHideButton() { return m_btn; }

    bool setSelItemKey(const SelItemKey& item) override {
        if (DlgTradeBase::setSelItemKey(item)) {
            m_box.setSelItemKey(m_item);
            m_sub.setSelItemKey(m_item);
            return true;
        }
        if (m_sub.isCodeLocked()) VX_ASSERT_FAIL();
        return false;
    }
    bool canSelectItem(const SelItemKey& item) override { return m_sub.canSelectItem(item); }
    bool isQuoteBoxShown() const override { return !m_box.isHidden(); }
    void showHideQuoteBox() override {
        if (m_box.isHidden()) m_box.show();
        else m_box.hide();
        layout();
        repaint();
    }
    void onPreUserWndMsg(uint32_t id, const void* payload) override { m_sub.onPreUserWndMsg(id, payload); }
    void onLayoutModeChanged() override { m_sub.onLayoutModeChanged(isNarrow()); }
    void onPriceClicked(uint8_t row, double price) override { m_sub.onQuotePriceClicked(row, price); }
    std::vector<OrderRuleRef> getRulesChecked() override {
        DlgRuleListBase* list = m_rules.ruleList();
        return list ? list->getRulesChecked() : std::vector<OrderRuleRef>();
    }
    // The managers show only their rule list.
    bool isOtherRulePage() override { return false; }
    void onOrderSent() override {
        if constexpr (std::is_base_of_v<DlgLockRuleManagerBase, RuleManager>) m_rules.clearUnlockedChecks();
    }

    void onUserWndMsg(uint32_t id, const void* payload) override {
        onPreUserWndMsg(id, payload);
        switch (id) {
        case kMsgSelItemChanged:
            if (!m_sub.isCodeLocked()) setSelItemKey(getGroupSelItemKey());
            break;
        case kMsgSelItemAgain:
            if (!m_sub.isCodeLocked() && !(getGroupSelItemKey() == m_item)) {
                setSelItemKey(getGroupSelItemKey());
                m_box.onUserWndMsg(id, payload);
            }
            break;
        case kMsgSpreadPositionsChanged:
        case kMsgOrdersChanged:
        case kMsgTradesChanged:
        case kMsgRecount:
        case kMsgSpreadCodeChanged:
        case kMsgQuotesUpdated: m_box.onUserWndMsg(id, payload); break;
        default: break;
        }
        m_sub.onUserWndMsg(id, payload);
    }

    void onSize() override {
        const RECT r = getRect();
        const int32_t line = 1;
        RECT rest = r;
        int32_t boxLine = -1;
        if (!m_box.isHidden()) {
            const SIZE box = m_box.getSize(0, 0);
            setIfChanged(m_box, RECT{r.left, r.top, r.left + box.cx, r.bottom});
            boxLine = r.left + box.cx;
            rest.left = boxLine + line;
        }
        const int32_t restWidth = (r.right - r.left) - (boxLine >= 0 ? boxLine - r.left : 0);
        // Side by side only while the rule manager keeps its foot strip whole.
        if (updateNarrow(restWidth, m_sub.getSize(0, 0).cx + line + m_rules.normalWidth())) {
            m_rules.setCompact(isNarrow());
            onLayoutModeChanged();
        }
        const SIZE sub = m_sub.getSize(0, 0);
        RECT subRect, rulesRect;
        if (!isNarrow()) {
            subRect = RECT{rest.left, r.top, std::min<int32_t>(rest.left + sub.cx, r.right), r.bottom};
            rulesRect = RECT{std::min<int32_t>(subRect.right + line, r.right), r.top, r.right, r.bottom};
        } else {
            subRect = RECT{rest.left, r.top, r.right, std::min<int32_t>(r.top + sub.cy, r.bottom)};
            rulesRect = RECT{rest.left, subRect.bottom, r.right, r.bottom};
        }
        setIfChanged(m_sub, subRect);
        setIfChanged(m_rules, rulesRect);
        const int32_t side = px(m_sub.getTitleRowHeight());
        int32_t btnTop = subRect.top;
        // A form with a quote line of its own has the button centred on it.
        if constexpr (requires(Sub& s) { s.getQuoteLineRect(); }) {
            const RECT line = m_sub.getQuoteLineRect();
            btnTop = line.top + (line.bottom - line.top - side) / 2;
        }
        setIfChanged(m_btn, RECT{subRect.left + px(8), btnTop, subRect.left + px(8) + side, btnTop + side});
        setSeparators(boxLine, isNarrow() ? -1 : subRect.right);
    }

    void saveLayout(JObjMut& obj) override {
        DlgTradeBase::saveLayout(obj);
        JObjMut rules = obj.addObj("dtb1");
        m_rules.saveLayout(rules);
        obj.addBool("dtb0", isQuoteBoxShown());
    }
    void loadLayout(const JObj& obj) override {
        DlgTradeBase::loadLayout(obj);
        const JValue rules = obj.isValid() ? obj.get("dtb1") : JValue();
        m_rules.loadLayout(rules.isObj() ? JObj(rules) : JObj(JValue()));
        const JValue shown = obj.isValid() ? obj.get("dtb0") : JValue();
        const bool hide = shown.isBool() && !shown.toBool();
        if (hide != m_box.isHidden()) showHideQuoteBox();
    }

private:
    // A part whose rectangle is unchanged is left alone (setRect only
    // remembers the rectangle of a hidden one).
    static void setIfChanged(VXUIBase& part, const RECT& rect) {
        if (!(part.getRect() == rect)) part.setRect(rect);
    }

    QuoteBox m_box;
    Sub m_sub;
    RuleManager m_rules;
    BtnFiveShowHide m_btn;
};
