#pragma once
// A menu of fixed items for the gallery and the screen tests: texts, kinds and check
// marks in a list, and one sub-menu that opens beside its item while the mouse rests
// on it and closes when the mouse moves to another item.

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Menu/VXMenuView.h"
#include "VXCtrl/Render/VXFont.h"

namespace gallery {

// A fixed list of items: text, kind and check state.
class ListMenu : public VXMenuView {
public:
    struct Entry {
        std::wstring text;
        int32_t kind = Item;
        bool checked = false;
    };
    ListMenu(VXListView::INotify* l, std::vector<Entry> entries, bool checks)
        : VXMenuView(l), m_entries(std::move(entries)), m_checks(checks) {
        setSubMenuColumn(std::any_of(m_entries.begin(), m_entries.end(), [](auto& e) { return e.kind == SubMenu; }));
    }
    std::vector<Entry>& entries() { return m_entries; }
    // Opened beside the row that has kind 8, while the mouse rests on it.
    void setSubMenu(VXMenuView* sub) { m_sub = sub; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_entries.size()); }
    int32_t getItemType(int32_t row) override { return m_entries.at(row).kind; }
    bool isItemChecked(int32_t row) override { return m_entries.at(row).checked; }
    bool hasCheckColumn() override { return m_checks; }
    int32_t getSeparatorCount() override {
        return static_cast<int32_t>(std::count_if(m_entries.begin(), m_entries.end(), [](auto& e) { return e.kind == Separator; }));
    }
    const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override { return m_entries.at(row).text.c_str(); }
    int32_t getMaxTextWidth(VXFontRes* font) override {
        int32_t w = 0;
        for (auto& e : m_entries)
            if (font) w = std::max<int32_t>(w, font->getTextSize(e.text.c_str(), static_cast<int>(e.text.size())).cx);
        return w;
    }
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        VXMenuView::onRowBKMouse(ctx, code, pt, info);
        if (code != WndMsg::MouseMove || !m_sub) return;
        HWND h = m_sub->wnd().getHWND();
        const bool open = h && UIPlatform::get().isWindowVisible(h);
        const bool onSub = ctx.row >= 0 && getItemType(ctx.row) == SubMenu;
        if (onSub && !open) {
            m_sub->resetRows();
            m_sub->wnd().setOwnerWnd(mapWndToScreen(ctx.rowRect), &wnd());
        } else if (!onSub && open && ctx.row >= 0) {
            m_sub->wnd().postClose();
        }
    }

private:
    std::vector<Entry> m_entries;
    bool m_checks;
    VXMenuView* m_sub = nullptr;
};

}  // namespace gallery
