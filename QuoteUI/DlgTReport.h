#pragma once
// The option T-quote panel (type 2018, "期权T报"): an option variety and one
// of its expiry chains chosen in two combos, a strip with the underlying's
// quote, four tabs over the grid's column groups, three radios that show
// calls, puts or both, and the T-quote grid below. The grid's context menu
// runs here: the selected option into the watch list, a request for quote
// through the window group's account, and the account's request records.
// Variety, month, tab and filter are never stored: a restored panel starts at
// the first option variety, its first chain, "行情" and "全部". UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Halvane/Controls/ComboVariety.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "QuoteUI/DlgTReportQuoteBase.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXSplitLine.h"

class Account;

class DlgTReport : public VXUIBaseWndMsg<VXUIBase, kMsgQuotesUpdated>,
                   public OptionVarietyView::INotify,
                   public OptionMonthView::INotify,
                   public VXButtonView::INotify {
public:
    static constexpr int32_t kTypeID = 2018;
    // The underlying strip: caption and field id, in drawing order.
    struct StripItem {
        const wchar_t* caption;
        int32_t fieldId;
    };
    static constexpr StripItem kStrip[] = {{L"标的名称", 64}, {L"最新价", 138}, {L"涨跌", 8201}, {L"幅度%", 8200},
                                           {L"成交量", 113},  {L"持仓量", 2008}, {L"昨结", 499},  {L"昨收", 524},
                                           {L"今开", 2003},   {L"最高", 2004},  {L"最低", 2005}};
    // Layout in 96-DPI units.
    static constexpr int32_t kBarUnits = 58, kRowUnits = 20, kGapUnits = 8, kComboUnits = 138, kTabUnits = 48,
                             kRadioUnits = 50;

    // A tab of one column group; its caption is the grid's name of the group.
    class FieldRadio : public VXButtonRadioView {
    public:
        FieldRadio(VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group, int32_t kind);
        int32_t kind() const { return m_kind; }
        const wchar_t* getText(wchar_t*, size_t) override { return m_caption.c_str(); }

    private:
        int32_t m_kind;
        std::wstring m_caption;
    };
    // A side radio with a fixed caption and its filter.
    class SideRadio : public VXButtonRadioView {
    public:
        SideRadio(VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group, const wchar_t* caption, int32_t filter);
        int32_t filter() const { return m_filter; }
        const wchar_t* getText(wchar_t*, size_t) override { return m_caption; }

    private:
        const wchar_t* m_caption;
        int32_t m_filter;
    };

    // How "询价记录" shows the records of an account; the record dialog lives
    // with the trade reports above this library, which install it at start.
    using ForQuoteRecordsOpener = std::function<void(VXUIBase* owner, const std::shared_ptr<Account>& account)>;
    static void setForQuoteRecordsOpener(ForQuoteRecordsOpener opener);

    DlgTReport();
    ~DlgTReport() override;

    int getTypeID() const override { return kTypeID; }
    DlgTReportQuoteBase& grid() { return m_grid; }
    OptionVarietyView& varietyView() { return m_variety; }
    OptionMonthView& monthView() { return m_month; }
    const std::shared_ptr<VarietyOption>& variety() { return m_month.dropList().variety(); }
    // The chain the grid shows; null without a variety.
    OptionGroupByUnderlyingPtr getCurGroup() { return m_month.getSeries(); }
    int32_t currentTab() const;
    FieldRadio& tab(int32_t kind) { return *m_tabs[static_cast<size_t>(kind & 3)]; }
    SideRadio& sideRadio(int32_t index) { return *m_sides[static_cast<size_t>(index % 3)]; }

    // Shows the option's variety and chain; false (nothing changed) when its
    // variety is not a usable option variety.
    bool showOption(const CodeInfoPtr& option);
    void refreshGrid();

    // The grid's menu commands (0 to 2); an error shows in a box over the panel.
    void onMenuItem(int32_t item);
    // "期权询价": null when sent, else the text the box shows.
    const wchar_t* requestForQuote();
    // "询价记录": null when the records query was queued and the records opened,
    // else the text the box shows.
    const wchar_t* openForQuoteRecords();

    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onOptionVarietyChanged(OptionVarietyView* view, const VarietyPtr& variety) override;
    void onOptionMonthChanged(OptionMonthView* view, const OptionGroupByUnderlyingPtr& series) override;
    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

private:
    float scale() const;
    int32_t px(int32_t units) const;
    // The account selected in the grid's window group; null for none or a group.
    std::shared_ptr<Account> groupAccount();
    void paintStrip(VXDC& dc);

    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_varietyLabel{this};
    OptionVarietyView m_variety{this, this};
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_monthLabel{this};
    OptionMonthView m_month{this, this};
    VXRadioGroup m_tabGroup, m_sideGroup;
    std::array<std::unique_ptr<FieldRadio>, 4> m_tabs;
    VXSplitLine m_split{this};
    VXUIBase m_sideBox{this};
    std::array<std::unique_ptr<SideRadio>, 3> m_sides;
    DlgTReportQuoteBase m_grid{*this};
};
