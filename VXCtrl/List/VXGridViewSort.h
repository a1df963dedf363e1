#pragma once
// A sorted view of a grid's rows. The rows never move: a vector of data
// indexes maps each display position to its row (empty: unsorted, position =
// index). The grid answers cmpItem for a column's field id and two data
// indexes; this layer orders them and orders them again on every updateRows
// and resetRows, with the column and direction the header's sort layer
// (VXHeaderCtrlSort, below this one) holds.
//
// Comparison codes: -1, 0, 1 less, equal, greater; 2 only the first row has a
// value, -2 only the second; -129 the sources cannot decide; -128 nothing to
// compare. Ascending puts a before b only for -1 and 2, descending only for 1
// and 2: rows with a value stay before rows without one both ways, and an
// undecided pair is never ordered, so the order stays strict and weak. The
// sort is a merge sort, which cannot leave the vector whatever a grid answers.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Include/VXLog.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXListView.h"

template <class B>
class VXGridViewSort : public B {
public:
    static constexpr int kCmpLess = -1, kCmpEqual = 0, kCmpGreater = 1;
    static constexpr int kCmpOnlyFirst = 2, kCmpOnlySecond = -2;
    static constexpr int kCmpNoRows = -128, kCmpUndecided = -129;

    using B::B;

    // The grid's order of data rows a and b for the column of field id fieldId.
    virtual int cmpItem(int32_t fieldId, int32_t a, int32_t b) = 0;

    // Around one sort of n rows: a grid whose rows are costly to reach may
    // reach each once here for all of its comparisons.
    virtual void beginSort(int32_t /*n*/) {}
    virtual void endSort() {}

    // Whether a row a whose comparison with b gave code goes before b.
    static bool goesBefore(int code, int32_t dir) {
        if (dir != kSortAsc && dir != kSortDesc) return false;
        return code == kCmpOnlyFirst || code == (dir == kSortAsc ? kCmpLess : kCmpGreater);
    }

    // Orders the rows by visible column col in direction dir; no rows, no
    // column or no direction leaves them in data order.
    void sortItems(int32_t col, int32_t dir) {
        const int32_t n = this->getRowCount();
        const int32_t id = col >= 0 ? this->getColFieldID(col) : 0;
        if (n <= 0 || col < 0 || id == 0 || dir == kSortNone) {
            m_sorted.clear();
            return;
        }
        m_sorted.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) m_sorted[static_cast<size_t>(i)] = i;
        beginSort(n);
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [this, id, dir](int32_t a, int32_t b) { return goesBefore(cmpItem(id, a, b), dir); });
        endSort();
    }

    bool isSorted() const { return !m_sorted.empty(); }
    // The data index shown at display position pos; -1 (with a record) beyond
    // the sorted rows.
    int32_t getRowItem(int32_t pos) const {
        if (m_sorted.empty()) return pos;
        if (pos < 0 || static_cast<size_t>(pos) >= m_sorted.size()) {
            VX_ASSERT_FAIL();
            return -1;
        }
        return m_sorted[static_cast<size_t>(pos)];
    }
    // The display position of data index idx; -1 (with a record) when not shown.
    int32_t getRowIdx(int32_t idx) const {
        if (m_sorted.empty()) return idx;
        auto it = std::find(m_sorted.begin(), m_sorted.end(), idx);
        if (it == m_sorted.end()) {
            VX_ASSERT_FAIL();
            return -1;
        }
        return static_cast<int32_t>(it - m_sorted.begin());
    }

    void onSortChanged() override {
        resort();
        this->repaint();
    }
    void updateRows() override {
        resort();
        B::updateRows();
    }
    void resetRows() override {
        resort();
        B::resetRows();
    }
    // A row counted after the last sort (a list that grew meanwhile) has no
    // data row until the next one.
    void prepareRow(VXListRowContext& ctx) override {
        B::prepareRow(ctx);
        if (ctx.row < 0 || m_sorted.empty()) return;
        ctx.dataRow = static_cast<size_t>(ctx.row) < m_sorted.size() ? m_sorted[static_cast<size_t>(ctx.row)] : -1;
    }

private:
    void resort() { sortItems(this->getSortCol(), this->getSortDir()); }

    std::vector<int32_t> m_sorted;  // display position -> data index
};
