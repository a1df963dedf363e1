#pragma once
// A check list of contracts over a list class B (a VXListViewCheckFull
// stack). The owner says which contract stands at a row; the marks are the
// ticked contracts' keys in a set ordered by Less, not row numbers, so a
// mark stays on its contract while the rows scroll, move or are read again,
// and the owner drops the marks of contracts that left its rows. Shared by
// the watch-list editor's contract lists and the spread editor's leg lists.
// UI thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXQuotation/CodeKey.h"

// A row's text in the list's font and text colour, on one line from the
// left. The font stays selected for what the row draws after the text; the
// font it replaced comes back (null when the list has no style).
const VXFontRes* drawCodeRowText(VXListView& list, VXDC& dc, std::wstring_view text, const RECT& rect);

template <class B, class Less = std::less<CodeKey>>
class CodeCheckList : public B {
public:
    using MarkedSet = std::set<CodeKey, Less>;

    using B::B;

    // Row i's contract; empty past the end.
    virtual CodeKey rowKey(int32_t row) const = 0;
    const MarkedSet& marked() const { return m_marked; }

    // Ticks or unticks a row, as a click on its box does; false when no
    // contract stands at the row.
    bool toggleRow(int32_t row) {
        const CodeKey key = rowKey(row);
        if (!key) return false;
        if (!m_marked.erase(key)) m_marked.insert(key);
        return true;
    }

    bool isChecked(int32_t row) override {
        const CodeKey key = rowKey(row);
        return key && m_marked.count(key) != 0;
    }
    void onCheckClicked(int32_t row) override { toggleRow(row); }

protected:
    void clearMarks() { m_marked.clear(); }
    bool unmark(const CodeKey& key) { return m_marked.erase(key) != 0; }
    // Keeps only the marks of contracts `listed` still answers true for.
    template <class Listed>
    void keepListedMarks(Listed listed) {
        std::erase_if(m_marked, [&listed](const CodeKey& key) { return !listed(key); });
    }

private:
    MarkedSet m_marked;
};
