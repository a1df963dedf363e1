#pragma once
// The frame of every order panel: a quote box at the left, the order form in
// the middle and the rule manager at the right, with a small button that
// hides or shows the quote box. It follows its window group's selected item
// and account, watches the quotes of its instrument, passes hub events to
// its parts and stores whether the quote box is shown. It enters no orders
// itself. It hears its hub events only while visible (a panel in a
// background tab misses them and reads the model again when shown). UI
// thread only.

#include <cstdint>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "TradeUI/DlgTrade/DlgFiveQuoteBase.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXQuotation/VXQuoteHandler.h"

using DlgTradeBaseView =
    VXUIBaseWndMsgGroup<VXUIBaseMouseLess<VXUIBase>, kMsgQuotesUpdated, kMsgRecount, kMsgSpreadCodeChanged,
                        kMsgAccLoggedIn, kMsgAccLoggedOut, kMsgSpreadPositionsChanged, kMsgSpreadOrdersChanged,
                        kMsgMarginRate, kMsgCommissionRate, kMsgMaxOrderVolume>;

class DlgTradeBase : public DlgTradeBaseView, public VXQuoteHandler, public DlgFiveQuoteBase::INotify {
public:
    // The width left beside the quote box below which the form and the rule
    // manager stand one above the other (96-DPI units).
    static constexpr int32_t kNarrowWidth = 528;
    static constexpr int32_t kWidth = 900, kHeight = 380;

    explicit DlgTradeBase(VXUIBase* parent = nullptr);
    ~DlgTradeBase() override;

    // Takes an offered item when the frame accepts it; a refused one clears a
    // valid stored item. True when the stored item changed.
    virtual bool setSelItemKey(const SelItemKey& item);
    // Points the quote subscription at the stored item's instrument.
    virtual void onSelItemChanged(const SelItemKey& item);
    virtual bool canSelectItem(const SelItemKey& item) = 0;
    virtual bool isQuoteBoxShown() const = 0;
    virtual void showHideQuoteBox() = 0;
    // Called before each hub or group event is handled.
    virtual void onPreUserWndMsg(uint32_t, const void*) {}
    // The narrow flag changed.
    virtual void onLayoutModeChanged() {}
    // What an order form asks of the rule manager: the ticked rules, whether
    // a page other than the rule list is shown, and that an order went out
    // (the manager drops its ticks unless they are locked). A frame without
    // a rule list has no rules.
    virtual std::vector<OrderRuleRef> getRulesChecked() { return {}; }
    virtual bool isOtherRulePage() { return false; }
    virtual void onOrderSent() {}

    const SelItemKey& getSelItemKey() const { return m_item; }
    bool isNarrow() const { return m_narrow; }
    // The stored item is valid, its instrument known and not expired on the
    // current trading day, and the group's account (or a member of its group)
    // is logged in. The order buttons follow it.
    bool isTradable();
    // The instrument has a record in the catalogue and has not expired on the
    // current trading day.
    static bool isCodeTradable(const CodeKey& code);

    static bool isValidItem(const SelItemKey& item);

    SIZE getSize(int32_t width, int32_t height) override;
    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    float scale() const;
    int32_t px(double units) const { return static_cast<int32_t>(units * scale()); }
    // Sets the narrow flag from the width left beside the quote box and the width the
    // form and the rule manager need side by side; true when it changed.
    bool updateNarrow(int32_t restWidth, int32_t sideBySide);
    // Painted lines: at the quote box's right edge (while shown, else -1) and the form's.
    void setSeparators(int32_t boxRight, int32_t formRight) {
        m_boxLine = boxRight;
        m_formLine = formRight;
    }

    SelItemKey m_item;

private:
    const PanelStyle* m_style;  // the application theme's
    bool m_narrow = false;
    int32_t m_boxLine = -1, m_formLine = -1;
};
