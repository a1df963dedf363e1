#pragma once
// The option T-quote grid: one chain of one underlying and expiry, a row per
// strike, the strike in a centre column, the call's cells mirrored to its
// left and the put's to its right (one side only: the strike at the left, that
// side's cells after it). The grid never copies the chain: every count, paint,
// hit test and sort reads the panel's current chain again, so a new series
// shows at the next recount. It owns four column groups (one shown), the sort
// state, the selected option (shared with the window group), the quote
// registration of every instrument of the chain and the context menu, whose
// commands the panel runs. A vertical scroll bar (a member child) stands at
// the right edge below the header while the rows do not fit; it counts whole
// rows, and the mirrored layout keeps clear of it.
//
// Its header is the grids' header (resize, drag to reorder, the header menu
// with the field list) working on the put side's captions; the call side's
// are their mirror image, so a point there is mirrored into the put side
// before the header sees it, and both sides always show one column layout.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "QuoteUI/TQuoteSort.h"
#include "VXCtrl/List/VXHeaderCtrlBase.h"
#include "VXCtrl/List/VXHeaderCtrlDatasBase.h"
#include "VXCtrl/Menu/VXMenuConstT.h"
#include "VXCtrl/Scroll/VXScrollBarVert.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgTReport;
struct GridViewStyle;

// The view under the header layers: the grid's window-group messages, and
// the header engine hosted by the grid itself.
class DlgTReportQuoteHost : public VXUIBaseWndMsgGroup<VXUIBase, kMsgQuotesUpdated, kMsgRecount, kMsgOptionInfo>,
                            public VXHeaderCtrlBase {
public:
    explicit DlgTReportQuoteHost(VXUIBase* parent)
        : VXUIBaseWndMsgGroup<VXUIBase, kMsgQuotesUpdated, kMsgRecount, kMsgOptionInfo>(parent),
          VXHeaderCtrlBase(this) {}
};

using DlgTReportQuoteBaseStack =
    MenuHeaderT<MenuHeaderBaseT<VXHeaderCtrlDatasBase<DlgTReportQuoteHost, THeaderData>>>;

class DlgTReportQuoteBase : public DlgTReportQuoteBaseStack,
                            public VXListView::INotify,
                            public VXScrollBarBase::INotify {
public:
    // Mouse areas: bit 0x10 header, 0x20 rows, 0x100 call side, 0x01 the centre cell.
    enum Area : int32_t { AreaNone = 0, AreaHeadPut = 16, AreaHeadStrike = 17, AreaHeadCall = 272,
                          AreaRowPut = 32, AreaRowCall = 288 };
    enum Filter : int32_t { FilterCall = 1, FilterPut = 2, FilterBoth = 3 };
    static constexpr int32_t kStrikeUnits = 148;
    static constexpr int32_t kHeadUnits = 28;
    static constexpr int32_t kBarUnits = 14;
    static constexpr double kStrikeTolerance = 1e-6;
    static constexpr const wchar_t* kMenuTexts[3] = {L"加入自选", L"期权询价", L"询价记录"};
    static constexpr const char* kLayoutKeys[4] = {"dtq0", "dtq1", "dtq2", "dtq3"};

    // What a point of the grid is over.
    struct Hit {
        int32_t area = AreaNone;
        int32_t pos = -1;  // displayed row position; -1 outside the rows
        int32_t col = -1;  // column of the current group under the (mirrored) point; -1 none
    };

    explicit DlgTReportQuoteBase(DlgTReport& panel);
    ~DlgTReportQuoteBase() override;

    // "行情", "指标", "风险", "信息"; empty (with a record) for another kind.
    static std::wstring toText(int32_t kind);
    // Whether the strike of row r carries the underlying mark for price P
    // (the largest double when no price is valid): the strike(s) nearest P.
    static bool isNearestStrike(const std::vector<OptionGroupByUnderlying::StrikeRow>& rows, size_t r, double price);

    OptionGroupByUnderlyingPtr group() const;
    int32_t getRowCount() const;
    // The data row at a displayed position; -1 (with a record) outside.
    int32_t getRowItem(int32_t pos) const;
    // The displayed position of a data row; -1 (with a record) when not shown.
    int32_t getRowIdx(int32_t row) const;
    // The call (callSide or calls only) or put key of a data row; empty outside.
    CodeKey getCodeAt(int32_t row, bool callSide) const;

    // Every option of the chain and the underlying; none without a chain.
    void regQuotes();
    CodeKeySet getRegKeys() const { return m_quotes.getRegKeys(); }
    void updateRows();
    void resetRows();
    void setColumnGroup(int32_t kind);
    int32_t columnGroup() const { return static_cast<int32_t>(curHeaderIndex()); }
    THeaderData& headerData(int32_t kind) { return *headerDataAt(static_cast<size_t>(kind & 3)); }
    // The caption rect of column col of the current group on one side
    // (callSide: mirrored to the left of the strike); empty beyond the columns.
    RECT headItemRect(int32_t col, bool callSide);
    void setFilter(int32_t filter);
    int32_t filter() const { return m_filter; }
    const TQuoteSortState& sortState() const { return m_sort; }
    // A release on a header item (col) or the centre cell (col -1) of a side.
    void onHeaderClicked(int32_t side, int32_t col);
    void sortItems();
    const std::vector<int32_t>& rowOrder() const { return m_order; }
    // The centre cell's caption for the sort state.
    std::wstring centreCaption() const;

    const CodeKey& selectedOption() const { return m_sel; }
    // Publishes the call of the first row (an empty selection when it has none).
    void selectFirstCall();
    // One row up (-1) or down (+1) from the selected option, on its side.
    void moveSelection(int32_t step);
    Hit hitTestAt(POINT pt);
    int32_t firstVisibleRow() const { return m_firstRow; }
    int32_t visibleRows();
    // Range: the rows; page: the whole rows that fit; pos: the first row shown.
    const VXScrollBarVert& scrollBar() const { return m_bar; }
    VXScrollBarVert& scrollBar() { return m_bar; }
    // The cell text of an option for a column, with its colours; empty for none.
    std::wstring getOptionCellText(const CodeKey& option, int32_t fieldId, uint32_t& colour, uint32_t& background);

    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    void onVisibleChanged(bool shown) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    HCURSOR getCursor(POINT pt) override;
    bool acceptsFocus() const override { return true; }
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onScrollChanged(VXScrollBarBase* bar, int32_t pos) override;
    // A command of the context menu: the panel runs it.
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
    VXMenuConstT<3>& menu() { return m_menu; }

    // After every change of the current group's columns: the sort column
    // follows its field, a hidden one ends the sort; the rows are counted again.
    void updateHead() override;
    // Captions and every row's cells of both sides, for "自适应列宽".
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) override;
    using DlgTReportQuoteBaseStack::calcHeadContentMaxWidths;

private:
    // An arrow click steps one row; the wheel over the bar scrolls as over the rows.
    class RowScrollBar : public VXScrollBarVert {
    public:
        explicit RowScrollBar(DlgTReportQuoteBase& grid) : VXScrollBarVert(&grid, &grid), m_grid(grid) {}
        int32_t getLineStep() override { return 1; }
        void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

    private:
        DlgTReportQuoteBase& m_grid;
    };
    // Where scrollTo puts a position: just into view, in the middle, or first.
    enum Place : int32_t { PlaceInView = 0, PlaceMiddle = 1, PlaceTop = 2 };

    float scale() const;
    int32_t px(int32_t units) const;
    int32_t headHeight() const { return px(kHeadUnits); }
    int32_t rowHeight() const;
    // The right edge of the cells: the grid's, less the bar while it shows.
    int32_t cellsRight() const;
    // Shows the bar while the rows do not fit, with the grid's scroll style.
    void layoutScrollBar();
    // Left edge of the put side's (or the only side's) cells, and of the strike column.
    int32_t putStart() const;
    int32_t strikeLeft() const { return putStart() - px(kStrikeUnits); }
    // The column of the current group at x of the put side's cells.
    int32_t colAtPutX(int32_t x);
    // The put side's caption strip, and a point of a header side in its frame.
    RECT putHeadRect() const;
    POINT toPutFrame(POINT pt, int32_t side) const;
    // The header's part of the mouse; false leaves the message to the rows.
    bool onHeadAreaMouse(uint32_t code, POINT pt, const Hit& hit, MouseInfo* info);
    const HeaderData& cols() const { return *cur(); }
    void select(const CodeKey& key, bool publish);
    void followGroup();
    // The one place that moves the rows; the bar follows.
    void scrollTo(int32_t pos, Place place);
    void paintHead(VXDC& dc, const GridViewStyle& style);
    void paintRows(VXDC& dc, const GridViewStyle& style);
    void paintRow(VXDC& dc, const GridViewStyle& style, int32_t row, const RECT& rowRect, double price);
    void paintHalf(VXDC& dc, const GridViewStyle& style, const CodeKey& key, int32_t row, bool call,
                   const RECT& rowRect);
    void paintCell(VXDC& dc, const GridViewStyle& style, const CodeKey& key, int32_t col, const RECT& cell);

    DlgTReport& m_panel;
    VXQuoteHandler m_quotes;
    int32_t m_filter = FilterBoth;
    TQuoteSortState m_sort;
    int32_t m_sortField = 0;        // the field of m_sort.col, which a column move follows
    int32_t m_headSide = AreaNone;  // the header side a drag started on
    std::vector<int32_t> m_order;  // displayed position -> data row; empty: strike order
    int32_t m_area = AreaNone;
    int32_t m_hover = -1;
    int32_t m_firstRow = 0;
    CodeKey m_sel;
    VXMenuConstT<3> m_menu{this, kMenuTexts};
    RowScrollBar m_bar{*this};  // a member child
};
