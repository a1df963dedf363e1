#pragma once
// A combo box over a drop-down list class L (constructed as L(parent, listener), with
// onBeforeShow / onAfterShow hooks and a hover row). The face owns the list, and the
// list owns the pop-up window that shows it below or above the face, as wide as the
// face. The face keeps the keyboard: while the list is open, Up and Down move its
// highlighted row, Enter chooses it and Escape closes; Down or F4 opens it.

#include "VXCtrl/List/VXComboBoxView.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

template <class L>
class VXComboBoxViewBaseT : public VXComboBoxView, public VXListView::INotify {
public:
    explicit VXComboBoxViewBaseT(VXUIBase* parent = nullptr) : VXComboBoxView(parent), m_dropDown(nullptr, this) {}

    L& dropList() { return m_dropDown; }
    VXPopWnd& dropWnd() { return m_dropDown.wnd(); }
    bool isDropped() const {
        HWND h = m_dropDown.wnd().getHWND();
        return h && UIPlatform::get().isWindowVisible(h);
    }

    void openDropDown() override {
        if (isDropped() || !getWnd() || !getWnd()->getHWND()) return;
        m_dropDown.onBeforeShow();
        m_dropDown.wnd().showRoundTopBottom(mapWndToScreen(getRect()), getWnd(), 1);
        m_dropDown.onAfterShow();
    }
    void closeDropDown() override {
        m_dropDown.resetRows();
        m_dropDown.wnd().postClose();
    }
    // A second press on the face closes the open list.
    void onFaceClick() override {
        if (isDropped()) closeDropDown();
        else openDropDown();
    }

    bool acceptsFocus() const override { return true; }
    void onKillFocus() override {
        if (isDropped()) closeDropDown();
    }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo*) override {
        if (code != WndMsg::KeyDown || isDisabled()) return;
        if (!isDropped()) {
            if (key == VK_DOWN || key == VK_F4) openDropDown();
            return;
        }
        const int32_t n = m_dropDown.getRowCount();
        const int32_t hot = m_dropDown.hoverRow();
        if ((key == VK_DOWN || key == VK_UP) && n > 0) {
            int32_t to = hot < 0 ? 0 : hot + (key == VK_DOWN ? 1 : -1);
            to = to < 0 ? 0 : (to >= n ? n - 1 : to);
            m_dropDown.setHover(to);
            m_dropDown.visibleRow(to);
        } else if (key == VK_RETURN) {
            if (hot >= 0 && hot < n) selectRow(hot);
            closeDropDown();
        } else if (key == VK_ESCAPE) {
            closeDropDown();
        }
    }

    // A row clicked in the list is chosen and the list closes.
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override {
        selectRow(row);
        closeDropDown();
    }

private:
    VXWndUIBase<L, VXPopWnd> m_dropDown;
};
