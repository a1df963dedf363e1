#pragma once
// The menu bar: a strip of titles that opens a drop-down menu under the current one.
// A click on a title toggles the drop-down; while it is open, moving over another
// title switches the drop-down to that title without a click, and moving off the
// titles keeps it.

#include <memory>
#include <string>
#include <vector>

#include "VXCtrl/Menu/VXMenuView.h"

struct MenuBarStyle;

class VXMenuBarView : public VXUIBase {
public:
    // The drop-down: a menu that loads the items of the bar's current title.
    class Menu : public VXMenuView {
    public:
        using VXMenuView::VXMenuView;
        virtual void onBarTitleChanged(int32_t title) = 0;
    };

    // The drop-down is owned by the bar; its item clicks go to the listener.
    VXMenuBarView(VXUIBase* parent, std::unique_ptr<Menu> dropDown);

    virtual const wchar_t* getTitle(int32_t index, wchar_t* buffer, int32_t capacity) = 0;
    virtual int32_t getTitleLength(int32_t index) = 0;
    virtual int32_t getTitleCount() = 0;
    // The title under the point (-1 for none); rect receives its span.
    virtual int32_t titleAt(POINT pt, RECT* rect);
    virtual int32_t getTitleWidth(int32_t index);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    SIZE getSize(int32_t width, int32_t height) override;

    int32_t current() const { return m_current; }
    bool isOpen() const { return m_open; }
    Menu& dropDown() { return *m_dropDown; }
    const MenuBarStyle* barStyle() const { return m_barStyle; }

private:
    VXFontRes* barFont();
    bool dropDownShown();

    std::unique_ptr<Menu> m_dropDown;
    int32_t m_current = -1;
    bool m_open = false;
    const MenuBarStyle* m_barStyle = nullptr;  // in the theme
};

// A bar whose titles and items are fixed lists of the class M:
//   static const std::vector<std::wstring>& titles();
//   static const std::vector<std::wstring>& items(int32_t title);  // "" is a separator
template <class M>
class VXMenuBarViewConstT : public VXMenuBarView {
public:
    VXMenuBarViewConstT(VXUIBase* parent, VXListView::INotify* listener)
        : VXMenuBarView(parent, std::make_unique<ConstMenu>(listener)) {}

    const wchar_t* getTitle(int32_t index, wchar_t*, int32_t) override {
        const auto& t = M::titles();
        return index >= 0 && index < static_cast<int32_t>(t.size()) ? t[index].c_str() : L"";
    }
    int32_t getTitleLength(int32_t) override { return 2; }
    int32_t getTitleCount() override { return static_cast<int32_t>(M::titles().size()); }

private:
    class ConstMenu : public Menu {
    public:
        using Menu::Menu;
        void onBarTitleChanged(int32_t title) override { m_title = title; }
        int32_t getRowCount() override { return static_cast<int32_t>(items().size()); }
        int32_t getItemType(int32_t row) override { return text(row).empty() ? Separator : Item; }
        int32_t getSeparatorCount() override {
            int32_t n = 0;
            for (const auto& s : items()) n += s.empty();
            return n;
        }
        const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override { return text(row).c_str(); }
        int32_t getMaxTextWidth(VXFontRes* font) override {
            int32_t w = 0;
            for (const auto& s : items())
                if (font) w = std::max<int32_t>(w, font->getTextSize(s.c_str(), static_cast<int>(s.size())).cx);
            return w;
        }

    private:
        const std::vector<std::wstring>& items() {
            static const std::vector<std::wstring> kNone;
            return m_title >= 0 && m_title < static_cast<int32_t>(M::titles().size()) ? M::items(m_title) : kNone;
        }
        const std::wstring& text(int32_t row) {
            static const std::wstring kEmpty;
            const auto& it = items();
            return row >= 0 && row < static_cast<int32_t>(it.size()) ? it[row] : kEmpty;
        }
        int32_t m_title = -1;
    };
};
