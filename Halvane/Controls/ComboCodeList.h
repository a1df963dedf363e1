#pragma once
// The drop-down list of the code combo. Without a filter text it browses the
// current trade-code list: varieties, then a variety's contracts, or an
// option variety's series (prefix groups) and then a series' options; the
// browse rows are read from the catalogue's snapshot at every count and
// paint, so a new list shows at the next reload. With a filter text it lists
// the instruments whose code, name initials, name or short code hold the
// text, best first; a longer text that still holds the previous one narrows
// that result in place (order kept), any other text searches afresh.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"

class ComboCodeList : public VXComboBoxListCheck {
public:
    static constexpr size_t kMaxFilterChars = 80;
    static constexpr int32_t kNameOffset = 60;  // units from the variety code to its name
    // Whether the combo over this list refuses exchange combination codes.
    static constexpr bool kNoCombos = false;

    using Series = VarietyOption::OptionGroupInfo;

    ComboCodeList(VXUIBase* parent, VXListView::INotify* listener);

    // Back to the varieties: no variety, no series, level 0, no filter.
    void reset();
    // An upper-case text (cut to 80 characters); empty: reset.
    void setFilter(std::wstring_view text);
    // Takes a row: in filter mode or on a leaf row the row's instrument (the
    // level goes up by one); on a variety or series row the next level, and
    // an empty key. Past the end: an empty key with an "assert" record.
    CodeKey clickRow(int32_t row);

    // 0 varieties, 1 a variety chosen, 2 a series chosen; one more after a leaf.
    int32_t level() const { return m_level; }
    bool isFiltering() const { return !m_filterText.empty(); }
    const std::wstring& filterText() const { return m_filterText; }
    const std::vector<TradeCodeMatch>& filterResult() const { return m_result; }
    const std::shared_ptr<VarietyBase>& variety() const { return m_variety; }
    const std::shared_ptr<Series>& series() const { return m_series; }

    // The text a row shows and its main-contract mark (0 for none); empty for
    // a row that resolves to nothing. At level 0 the variety code alone.
    std::wstring getRowText(int32_t row, uint8_t* mark);
    std::wstring getRowText(int32_t row) override { return getRowText(row, nullptr); }

    int32_t getRowCount() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

private:
    void drawMarked(VXDC& dc, const RECT& rect, const std::wstring& text, uint8_t mark);

    std::shared_ptr<VarietyBase> m_variety;
    std::shared_ptr<Series> m_series;
    int32_t m_level = 0;
    std::wstring m_filterText;
    std::vector<TradeCodeMatch> m_result;
};

// The list of the combo that refuses combination codes; the same rows.
class ComboCodeListNoArb : public ComboCodeList {
public:
    static constexpr bool kNoCombos = true;
    using ComboCodeList::ComboCodeList;
};

// The user's spread instruments, by name, as the catalogue registers them;
// with a filter, the instruments a filter chose.
class CmbListArbCodes : public VXComboBoxListCheck {
public:
    static constexpr bool kNoCombos = false;

    CmbListArbCodes(VXUIBase* parent, VXListView::INotify* listener);

    // Typed text (upper case): the spreads whose name or name initials hold
    // it; empty: all again.
    void setFilter(std::wstring_view text);
    void clearFilter();
    void reset() { clearFilter(); }
    // Every row is a spread: any choice is complete.
    bool isFiltering() const { return true; }
    const std::shared_ptr<VarietyBase>& variety() const { return m_noVariety; }
    int32_t level() const { return 0; }
    // The row's spread instrument; null past the end.
    std::shared_ptr<ArbCodeInfo> getRowArb(int32_t row);
    // The row's key (the spread's code); empty for a row that resolves to nothing.
    CodeKey clickRow(int32_t row);

    int32_t getRowCount() override;
    std::wstring getRowText(int32_t row) override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

private:
    bool m_filtered = false;
    std::vector<std::shared_ptr<ArbCodeInfo>> m_found;
    std::shared_ptr<VarietyBase> m_noVariety;
};
