#pragma once
// Multiple selection by row key over a list class B. The grid supplies the key
// of each displayed row (getRowKey) and says which key is none (isNoKey); the
// selection is an ordered set of keys, so it follows its rows across reloads
// and resorting. A press (left, left double click, right on a row not
// selected) or an arrow key changes it:
//   Ctrl                 toggles the row's key, which becomes the anchor;
//   plain, on a row      only that key (unchanged when it is already all);
//   plain, on no row     nothing selected;
//   Shift, on a row      from the anchor to the row in display order, unless
//                        the row is the current one; an empty selection or an
//                        anchor no longer shown gives only the row.
// The row pressed becomes the current row (the start of the arrow keys). A
// right press on a selected row keeps the selection for a context menu.
// Modifiers come from the message, else from the keyboard at that moment.

#include <algorithm>
#include <cstdint>
#include <set>

#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/WndMsg.h"

template <class B, class Key, class KeyLess>
class VXListViewMultiSel : public VXListViewSel<B> {
public:
    using KeySet = std::set<Key, KeyLess>;
    using VXListViewSel<B>::VXListViewSel;

    // The key of the row at display position row (within the row count).
    virtual Key getRowKey(int32_t row) = 0;
    virtual bool isNoKey(const Key& key) const = 0;

    const KeySet& selectedKeys() const { return m_selected; }
    const Key& currentKey() const { return m_current; }
    const Key& anchorKey() const { return m_anchor; }
    // One key leaves the selection (its order was acted on); no repaint.
    void deselect(const Key& key) { m_selected.erase(key); }
    // Selection, current row and anchor forgotten (a reload); no repaint.
    void clearSelection() {
        m_selected.clear();
        m_current = Key{};
        m_anchor = Key{};
    }

    int32_t getSelectedRow() override { return isNoKey(m_current) ? -1 : findRow(m_current); }
    bool isRowSelected(VXListRowContext& ctx) override {
        if (ctx.row < 0 || ctx.row >= this->getRowCount() || m_selected.empty()) return false;
        return m_selected.count(getRowKey(ctx.row)) != 0;
    }
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override {
        return selectAt(ctx.row, code, m_mods.ctrl(), m_mods.shift());
    }

    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        m_mods = info ? info->mods : ModifierStates();
        VXListViewSel<B>::onRowBKMouse(ctx, code, pt, info);
    }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        m_mods = info ? info->mods : ModifierStates();
        VXListViewSel<B>::onKeyboard(code, key, info);
    }

    // The selection rule for a press or key (code) on display row (-1 none);
    // true when the selection changed.
    bool selectAt(int32_t row, uint32_t code, bool ctrl, bool shift) {
        const bool onRow = row >= 0 && row < this->getRowCount();
        const Key key = onRow ? getRowKey(row) : Key{};
        const bool hasKey = onRow && !isNoKey(key);
        if (code == WndMsg::RButtonDown && hasKey && m_selected.count(key)) return false;
        bool changed = false;
        if (!shift && ctrl) {
            if (hasKey) {
                if (!m_selected.erase(key)) m_selected.insert(key);
                m_anchor = key;
                changed = true;
            }
        } else if (!shift) {
            if (!hasKey) {
                changed = !m_selected.empty();
                m_selected.clear();
            } else {
                if (!(m_selected.size() == 1 && *m_selected.begin() == key)) {
                    m_selected = KeySet{key};
                    changed = true;
                }
                m_anchor = key;
            }
        } else if (hasKey) {
            changed = shiftTo(row, key);
        }
        m_current = hasKey ? key : Key{};
        return changed;
    }

private:
    bool shiftTo(int32_t row, const Key& key) {
        if (m_selected.empty()) {
            m_selected.insert(key);
            m_anchor = key;
            return true;
        }
        if (!isNoKey(m_current) && m_current == key) return false;
        const int32_t from = isNoKey(m_anchor) ? -1 : findRow(m_anchor);
        if (from < 0) {
            m_selected = KeySet{key};
            m_anchor = key;
            return true;
        }
        KeySet range;
        for (int32_t r = std::min(from, row), last = std::max(from, row); r <= last; ++r) {
            const Key k = getRowKey(r);
            if (!isNoKey(k)) range.insert(k);
        }
        m_selected.swap(range);
        return true;
    }
    int32_t findRow(const Key& key) {
        for (int32_t r = 0, n = this->getRowCount(); r < n; ++r)
            if (getRowKey(r) == key) return r;
        return -1;
    }

    KeySet m_selected;
    Key m_current{};
    Key m_anchor{};
    ModifierStates m_mods;
};
