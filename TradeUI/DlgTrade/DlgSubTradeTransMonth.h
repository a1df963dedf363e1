#pragma once
// The month-roll panel's order form: the position to roll (account, held
// instrument and direction, closing condition and hedge), the instrument and
// account it rolls into, the roll way and order sequence, the volume, the
// spread and the price type of the legs. "下单" builds one order on the
// combination of the two months that carries the roll rule and starts it in
// the engine; the engine closes and opens. The roll does not pass the order
// gate. The selected position is never stored: it is derived from the frame's
// item and the position account on every use, so a position that goes simply
// shows zeros. UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Halvane/Controls/ComboAccounts.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "TradeUI/DlgTrade/DlgSubTradeBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXQuotation/VXQuoteHandler.h"

class Account;
class DlgQuote2Code2Price;
class LocalPosInfo;

// A roll spread typed as text: the whole text one finite number within
// ±1e18 and not the smallest normal double; anything else ("", "abc", "5x")
// is no spread. "0" is a spread of 0.
std::optional<double> parseSpreadText(const std::wstring& text);

// The exchange combination instruments of the trade front's list that hold
// `code` as one of their two legs, in the list's order.
std::vector<CodeKey> findCombinationsOf(const CodeKey& code);

class DlgSubTradeTransMonth : public DlgSubTradeBase,
                              public VXQuoteHandler,
                              public VXButtonView::INotify,
                              public ComboAccounts::INotify,
                              public ComboHedgeTypes::INotify {
public:
    static constexpr int32_t kWidth = 430, kHeight = 332;

    // A fixed list of (text, value) rows, some of which may be disabled
    // (drawn in the list's disabled colour and not selectable).
    class ListFixed : public VXComboBoxListCheck {
    public:
        struct Row {
            const wchar_t* text;
            uint8_t value;
        };
        ListFixed(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}
        void setRows(std::span<const Row> rows) { m_rows = rows; }
        std::span<const Row> rows() const { return m_rows; }
        int32_t getRowCount() override { return static_cast<int32_t>(m_rows.size()); }
        std::wstring getRowText(int32_t row) override;
        int32_t getCurRow() override { return m_cur; }
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

        int32_t m_cur = 0;
        std::function<bool(int32_t)> rowEnabled;  // none: every row is

    private:
        std::span<const Row> m_rows;
    };
    // The combo over a fixed list: setting a value selects its row (an
    // assert record when no row carries it); a chosen row is told to the panel.
    class CmbFixed : public VXUIBaseFrame<VXComboBoxViewBaseT<ListFixed>> {
    public:
        CmbFixed(VXUIBase* parent, DlgSubTradeTransMonth* panel, std::span<const ListFixed::Row> rows);
        uint8_t getValue();
        int32_t getRow() { return dropList().m_cur; }
        void setValue(uint8_t value);
        bool isRowEnabled(int32_t row);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;

    private:
        DlgSubTradeTransMonth* m_panel;
    };

    static constexpr ListFixed::Row kWayRows[] = {
        {L"直接移仓", TransMonthRule::kDirect}, {L"价差移仓", TransMonthRule::kSpread}, {L"交易所移仓", TransMonthRule::kExchange}};
    static constexpr ListFixed::Row kOrderTypeRows[] = {{L"同时报单", TransMonthRule::kSameTime},
                                                        {L"先平后开", TransMonthRule::kCloseFirst}};
    static constexpr ListFixed::Row kPriceTypeRows[] = {{L"对手价", 2}, {L"市价", 1}};

    // The positions of the position account's list 0: trade code at the left,
    // "多仓"/"空仓" at the right in the rise or fall colour.
    class ListPosition : public VXComboBoxListCheck {
    public:
        ListPosition(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}
        int32_t getRowCount() override;
        std::wstring getRowText(int32_t row) override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        DlgSubTradeTransMonth* m_panel = nullptr;
    };
    class CmbPosition : public VXUIBaseFrame<VXComboBoxViewBaseT<ListPosition>> {
    public:
        CmbPosition(VXUIBase* parent, DlgSubTradeTransMonth* panel);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;

    private:
        DlgSubTradeTransMonth* m_panel;
    };

    // The destination items, sorted by trade code without duplicates: the
    // instruments to roll into, or in way 交易所移仓 the combinations whose
    // second leg is the instrument to roll into.
    class ListDestCodes : public VXComboBoxListCheck {
    public:
        ListDestCodes(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}
        int32_t getRowCount() override { return static_cast<int32_t>(m_codes.size()); }
        std::wstring getRowText(int32_t row) override;
        int32_t getCurRow() override;

        const std::vector<CodeKey>& codes() const { return m_codes; }
        const CodeKey& selected() const { return m_sel; }
        // The instrument an item rolls into.
        CodeKey getDestCode(const CodeKey& item) const;

        DlgSubTradeTransMonth* m_panel = nullptr;
        std::vector<CodeKey> m_codes;
        CodeKey m_sel;
    };
    class CmbDestCodes : public VXUIBaseFrame<VXComboBoxViewBaseT<ListDestCodes>> {
    public:
        CmbDestCodes(VXUIBase* parent, DlgSubTradeTransMonth* panel);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;
        // Rebuilt for the panel's way and position; a selection no longer
        // listed is dropped.
        void reload();
        // Drops the selection (the panel hears of an empty destination);
        // true when there was one.
        bool clearSel();

    private:
        DlgSubTradeTransMonth* m_panel;
    };

    // A label showing a figure of the panel: `refresh` computes its text
    // again and repaints it when it changed; between refreshes it shows the
    // text of the last one.
    class LabelLive : public VXLabelView {
    public:
        LabelLive(VXUIBase* parent, std::function<std::wstring()> fn, UINT format = kLeft)
            : VXLabelView(parent), m_fn(std::move(fn)), m_format(format) {}
        // The text shown.
        const std::wstring& currentText() const { return m_shown; }
        void refresh();
        static constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

    protected:
        const wchar_t* text() const override { return m_shown.c_str(); }
        int textLength() const override { return static_cast<int>(m_shown.size()); }
        UINT format() const override { return m_format; }

    private:
        std::function<std::wstring()> m_fn;
        UINT m_format;
        std::wstring m_shown;
    };
    using LabelText = VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;

    // The old month (position) or the new one (destination): a title, its
    // "持仓={}" figure, the code combo, account, order condition and hedge.
    template <class CodeCombo>
    struct GroupT {
        GroupT(DlgSubTradeTransMonth* panel, const wchar_t* title, std::function<std::wstring()> held)
            : title(title, panel), pos(panel, std::move(held)), code(panel, panel), account(panel, panel),
              condition(panel), hedge(panel, panel) {}
        VXLabelConstTextT<LabelLive::kLeft> title;
        LabelLive pos;
        CodeCombo code;
        ComboAccounts account;
        ComboOrderConditionTypes condition;
        ComboHedgeTypes hedge;
    };
    using PositionGroup = GroupT<CmbPosition>;
    using DestGroup = GroupT<CmbDestCodes>;

    explicit DlgSubTradeTransMonth(DlgTradeBase* frame);
    ~DlgSubTradeTransMonth() override;

    // The frame's quote box, whose roll-to instrument this panel sets.
    void setQuoteBox(DlgQuote2Code2Price* box) { m_box = box; }

    // ---- what the frame asks ----
    bool canSelectItem(const SelItemKey&) const { return true; }
    bool isCodeLocked() const override { return false; }
    void setSelItemKey(const SelItemKey& item) override { onSelItemChanged(item); }
    void onSelItemChanged(const SelItemKey& item);
    void disableTrade() override {}
    void enableTrade() override {}
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onQuotePriceClicked(uint8_t, double) {}
    int32_t getTitleRowHeight() const { return 26; }
    // The spread line: the frame centres its quote-box button on it.
    RECT getQuoteLineRect() const { return m_lblDiff.getRect(); }
    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;

    // ---- the panel's own operations ----
    uint8_t getWay() { return m_cmbWay.getValue(); }
    // Selects a way row (as the user would) with every update of the change.
    void setWay(uint8_t way);
    // The position account; null when it does not exist.
    std::shared_ptr<Account> getPosAccount() const;
    std::shared_ptr<Account> getDestAccount() const;
    // The key of the selected position, empty when the position account holds none with the frame's item's key.
    PosKey getSelPosKey() const;
    CodeKey getSelPosCode() const { return getSelPosKey().getTradeCodeKey(); }
    std::shared_ptr<LocalPosInfo> getSelPosInfo() const;
    CodeKey getDestCode() const;
    // The instruments of the position instrument's variety that it may roll into.
    std::vector<CodeKey> getDestCandidates() const;
    // The real-time roll spread; INVALID_VALUE without one.
    double getDiffPrice() const;
    void queryDestMaxVolume();
    // What "可移≤" shows: the rollable volume of the window group's account's
    // position of the frame's item; 0 when any of them is missing.
    int32_t getTransAvailable() const;
    void updateTransAvailable(bool setVolume);
    // Every figure label computed again: "持仓=" of both groups, "可平≤" and
    // "实时价差".
    void refreshFigures();
    void onDestCodeChanged(const CodeKey& dest);
    void onPositionChosen(int32_t row);
    void onComboChanged(CmbFixed* combo);
    bool hasNoCombination() const { return m_noCombination; }

    static constexpr const wchar_t* kOverAvailable = L"移仓数量超过可移数量";
    static constexpr const wchar_t* kConfirmTitle = L"下单确认：移仓换月";

    // Fills the order of "下单"; null on success, else the failure text. A
    // volume above what the position can roll now is refused, not lowered.
    const wchar_t* validate(InsertOrderInfoEx& order);
    // validate, with the failure in an error box.
    bool checkValid(InsertOrderInfoEx& order);
    // Builds and checks the roll, passes its two legs through the order gate
    // (with its confirmation) and starts it; true when the engine started it.
    bool sendOrder();

    // ---- callbacks ----
    void onButtonClicked(VXButtonView* button) override;
    void onAccountChanged(ComboAccounts* combo, const AccKey* key) override;
    void onHedgeTypeChanged(ComboHedgeTypes* combo) override;

    // ---- controls, for the frame and the tests ----
    CmbFixed& wayCombo() { return m_cmbWay; }
    CmbFixed& orderTypeCombo() { return m_cmbOrderType; }
    CmbFixed& priceTypeCombo() { return m_cmbPriceType; }
    PositionGroup& positionGroup() { return m_posGroup; }
    DestGroup& destGroup() { return m_destGroup; }
    LabelLive& closableLabel() { return m_lblClosable; }
    LabelText& openableLabel() { return m_lblOpenable; }
    LabelText& transAvailableLabel() { return m_lblTransAvailable; }
    LabelLive& diffPriceLabel() { return m_lblDiff; }
    VXSpinEditT<DlgSubTradeFutureBase::IntEdit>& volumeEdit() { return m_volume; }
    VXSpinEditT<VXEditNumeric>& spreadEdit() { return m_spread; }
    VXButtonView& orderButton() { return m_btnOrder; }
    VXLabelView& priceTypeTitle() { return m_lblPriceType; }

protected:
    // Starts the checked order; the engine reports its own failures.
    virtual bool startOrder(InsertOrderInfoEx& order);

private:
    int32_t px(double units) const;
    // The destination's account and hedge as the figures and the query use them.
    std::shared_ptr<Account> destSideAccount() const;
    char destSideHedge();
    // Shows or hides the views that way 交易所移仓 does not use.
    void applyWay();
    void refreshDest();
    const wchar_t* makeOrderCode(uint8_t way, const PosKey& pos, const CodeKey& item, InsertOrderInfoEx& order);
    static void place(VXUIBase& view, const RECT& rect);

    DlgQuote2Code2Price* m_box = nullptr;
    VXLabelContentConstT<L"移仓方式"> m_lblWay{this};
    CmbFixed m_cmbWay{this, this, kWayRows};
    VXLabelContentConstT<L"报单顺序"> m_lblOrderType{this};
    CmbFixed m_cmbOrderType{this, this, kOrderTypeRows};
    PositionGroup m_posGroup;
    LabelLive m_lblClosable;
    DestGroup m_destGroup;
    LabelText m_lblOpenable{this};
    VXLabelContentConstT<L"移仓数量"> m_lblVolume{this};
    LabelText m_lblTransAvailable{this};
    VXSpinEditT<DlgSubTradeFutureBase::IntEdit> m_volume{this};
    VXLabelContentConstT<L"委托价差"> m_lblSpread{this};
    VXSpinEditT<VXEditNumeric> m_spread{this};
    VXLabelContentConstT<L"报单方式"> m_lblPriceType{this};
    CmbFixed m_cmbPriceType{this, this, kPriceTypeRows};
    LabelLive m_lblDiff;
    VXButtonConstT<L"下单", ButtonBorderRadiusView> m_btnOrder{this, this};
    bool m_noCombination = true;
};
