#pragma once
// The editable combo: an edit over the face and a drop-down list of class L.
// Typing filters the list (onFilterTextChanged, answered by the combo that
// knows the rows); the list opens as soon as the text changes. Keys in the
// edit: Enter takes the highlighted row and closes the list; Up and Down move
// the highlighted row with wrap-around and open a closed list; Escape drops
// the edit's selection, or else closes the list and gives up the focus. A row
// is taken through chooseRow, which answers whether the choice changed; only
// then does onSelChanged run, so the owner hears only of real changes.

#include <algorithm>
#include <cstdint>
#include <string>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"

template <class L, class E = VXEdit>
class VXComboBoxFilterViewT : public VXComboBoxViewBaseT<L>, public VXEdit::INotify {
public:
    using Base = VXComboBoxViewBaseT<L>;

    explicit VXComboBoxFilterViewT(VXUIBase* parent = nullptr) : Base(parent), m_edit(this, this) {}

    E& edit() { return m_edit; }

    // Takes a row of the list; true when the choice changed.
    virtual bool chooseRow(int32_t row) = 0;
    // After a changed choice: the edit shows it, all selected.
    virtual void onSelChanged() {
        updateText();
        m_edit.selAll();
        this->repaint();
    }
    // The edit text of the current choice.
    virtual void updateText() {}
    virtual void onFilterTextChanged(const std::wstring& text) = 0;

    void selectRow(int32_t row) override {
        if (chooseRow(row)) onSelChanged();
    }

    // The edit takes the face less the drop-down square at its right and 4 units at its left.
    void onSize() override {
        const RECT r = this->getContentRect();
        const int32_t square = r.bottom - r.top;
        const int32_t left = static_cast<int32_t>(4 * this->scale());
        m_edit.setRect(RECT{r.left + left, r.top, std::max(r.left + left, r.right - square), r.bottom});
    }

    void onEditChanged(VXEdit*) override {
        if (!this->isDropped()) this->openDropDown();
        onFilterTextChanged(m_edit.getText());
    }
    void onEditKeyboard(VXEdit*, uint32_t code, uint32_t key) override {
        if (code != WndMsg::KeyDown) return;
        L& list = this->dropList();
        switch (key) {
        case VK_RETURN: {
            const int32_t hot = list.hoverRow();
            if (hot >= 0 && hot < list.getRowCount()) selectRow(hot);
            this->closeDropDown();
            break;
        }
        case VK_UP:
        case VK_DOWN: {
            if (!this->isDropped()) this->openDropDown();
            const int32_t n = list.getRowCount();
            if (n <= 0) break;
            const int32_t hot = list.hoverRow();
            int32_t to = key == VK_DOWN ? hot + 1 : (hot < 0 ? n - 1 : hot - 1);
            if (to >= n) to = 0;
            if (to < 0) to = n - 1;
            list.setHover(to);
            list.visibleRow(to);
            break;
        }
        case VK_ESCAPE:
            if (m_edit.hasSelection()) {
                // Setting a text puts the caret at its end without a selection;
                // neither setting notifies.
                const std::wstring text = m_edit.getText();
                m_edit.setText(std::wstring());
                m_edit.setText(text);
            } else {
                this->closeDropDown();
                m_edit.killFocus();
            }
            break;
        default: break;
        }
    }
    // The face's own keys would act twice while the edit has the focus.
    void onKeyboard(uint32_t, uint32_t, KeyInfo*) override {}

    // The focus passing from the face to its own edit (a click on the arrow
    // focuses the edit) is no reason to close the list it just opened.
    bool shouldKillFocus(VXUIBase* next, uint32_t code) override {
        const bool kill = Base::shouldKillFocus(next, code);
        m_focusToEdit = kill && next == &m_edit;
        return kill;
    }
    void onKillFocus() override {
        const bool toEdit = m_focusToEdit;
        m_focusToEdit = false;
        if (toEdit) return;
        Base::onKillFocus();
    }

private:
    E m_edit;  // a member child
    bool m_focusToEdit = false;
};
