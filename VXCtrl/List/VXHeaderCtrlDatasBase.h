#pragma once
// The data layer of a header whose columns come from one of several column
// layouts (a grid with column groups, one shown at a time). It owns the
// layouts, and answers the hooks of the header below it and the layout calls
// of a field list above it from the current one, so a resize, a move, a
// toggle or a restore always lands in the group on screen and the others
// keep theirs. HD is a column layout as VXHeaderCtrlDataT describes, plus
// getItemCount() and toggleColItemVisible(index). Base is a view that is a
// header (VXHeaderCtrlBase). Every change ends in updateHead, where the grid
// counts and paints again. UI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Include/VXLog.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"

template <class Base, class HD>
class VXHeaderCtrlDatasBase : public Base {
public:
    using Item = std::remove_pointer_t<decltype(std::declval<const HD&>().getCol(0))>;

    using Base::Base;

    // Takes the layout; the first one added is current.
    void addHeaderData(std::unique_ptr<HD> data) {
        if (!data) {
            VX_ASSERT_FAIL();
            return;
        }
        m_datas.push_back(std::move(data));
    }
    size_t headerDataCount() const { return m_datas.size(); }
    // Null (with a record) beyond the layouts.
    HD* headerDataAt(size_t index) const {
        if (index >= m_datas.size()) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        return m_datas[index].get();
    }
    size_t curHeaderIndex() const { return m_cur; }
    // Makes layout index current; another index keeps the current one (with a record).
    bool setCurHeaderData(size_t index) {
        if (index >= m_datas.size()) {
            VX_ASSERT_FAIL();
            return false;
        }
        m_cur = index;
        return true;
    }

    // The current layout's columns, hidden ones included (for a field list).
    size_t getItemCount() const { return cur() ? cur()->getItemCount() : 0; }
    uint32_t getVisibleCount() const { return cur() ? cur()->getVisibleCount() : 0; }
    // Null beyond the columns.
    const Item* getCol(size_t index) const { return cur() ? cur()->getCol(index) : nullptr; }
    bool toggleColItemVisible(uint32_t index) {
        if (!cur()) return false;
        const bool shown = cur()->toggleColItemVisible(index);
        this->updateHead();
        return shown;
    }

    int32_t getColCount() override { return static_cast<int32_t>(getVisibleCount()); }
    int32_t getColWidth(int32_t col) override {
        const Item* item = visibleItem(col);
        return item ? item->width : 0;
    }
    // The field id of visible column col; 0 beyond them.
    int32_t getColFieldID(int32_t col) const {
        const Item* item = visibleItem(col);
        return item ? item->id : 0;
    }
    void setColWidth(int32_t col, int32_t width) override {
        if (col < 0 || !cur()) {
            VX_ASSERT_FAIL();
            return;
        }
        cur()->setColWidth(static_cast<uint32_t>(col), width);
        this->updateHead();
    }
    void moveCol(int32_t from, int32_t to) override {
        if (from < 0 || to < 0 || !cur()) return;
        if (cur()->moveCol(static_cast<uint32_t>(from), static_cast<uint32_t>(to))) this->updateHead();
    }
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) override {
        if (cur()) cur()->calcHeadContentMaxWidths(widths, font);
    }
    using Base::calcHeadContentMaxWidths;
    // "还原表头" of the current group only; the window layout changed.
    void restoreHeaders() override {
        if (!cur()) return;
        cur()->restoreHeaderData();
        this->updateHead();
        IMainWndNotify::layoutChanged();
    }
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override {
        const Item* item = visibleItem(col);
        if (!item) {
            VX_ASSERT_FAIL();
            return;
        }
        drawHeadCaption(dc, *item, textRect);
    }

protected:
    HD* cur() const { return m_cur < m_datas.size() ? m_datas[m_cur].get() : nullptr; }
    // Null beyond the visible columns.
    const Item* visibleItem(int32_t col) const {
        return col >= 0 && static_cast<uint32_t>(col) < getVisibleCount() ? cur()->getCol(static_cast<size_t>(col))
                                                                        : nullptr;
    }

private:
    std::vector<std::unique_ptr<HD>> m_datas;
    size_t m_cur = 0;
};
