#pragma once
// The menu bar of the main frame's band: one title per menu, and the drop-down
// list that shows the rows of the open title. The list closes itself before it
// reports a click to its listener (the frame). UI thread only.

#include <array>
#include <string>

#include "Halvane/Frame/MainMenus.h"
#include "VXCtrl/Menu/VXMenuBarView.h"

class MainMenuBar : public VXMenuBarView {
public:
    enum Index : int32_t { kSys, kLayout, kFunction, kHelp, kMenus };
    using Menus = std::array<MenuBase*, kMenus>;

    // The drop-down forwards every question to the menu of the open title.
    class DropDown : public Menu {
    public:
        DropDown(VXListView::INotify* listener, const Menus& menus) : Menu(listener), m_menus(menus) {}
        void onBarTitleChanged(int32_t title) override { m_title = title; }
        void setMenu(int32_t index, MenuBase* menu) {
            if (index >= 0 && index < kMenus) m_menus[static_cast<size_t>(index)] = menu;
        }
        // The open menu, or null.
        MenuBase* current() const { return m_title >= 0 && m_title < kMenus ? m_menus[m_title] : nullptr; }
        int32_t currentIndex() const { return current() ? m_title : -1; }

        int32_t getRowCount() override { return current() ? current()->getCount() : 0; }
        int32_t getItemType(int32_t row) override { return current() ? current()->getItemType(row) : Item; }
        bool isItemChecked(int32_t row) override { return current() && current()->isChecked(row); }
        bool isItemDisabled(int32_t row) override { return current() && current()->isDisabled(row); }
        bool hasCheckColumn() override { return current() && current()->hasCheckColumn(); }
        int32_t getSeparatorCount() override { return current() ? current()->getSeparatorCount() : 0; }
        int32_t getMaxTextWidth(VXFontRes* font) override { return current() ? current()->getTextWidth(font) : 8; }
        const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override;

    private:
        Menus m_menus;
        int32_t m_title = -1;
    };

    // The menus outlive the bar; list clicks go to the listener.
    MainMenuBar(VXListView::INotify* listener, const Menus& menus);

    const wchar_t* getTitle(int32_t index, wchar_t* buffer, int32_t capacity) override;
    int32_t getTitleLength(int32_t index) override;
    int32_t getTitleCount() override { return kMenus; }

    DropDown& menus() { return static_cast<DropDown&>(dropDown()); }

private:
    std::array<std::wstring, kMenus> m_titles;
};
