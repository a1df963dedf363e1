#pragma once
// The pop-up menu: rows of ordinary items (kinds 1 and 2), separators (4) and items
// that open a sub-menu (8), with an optional check-mark column at the left and an arrow
// column at the right. Hover skips separators; a click on an ordinary item closes the
// whole pop-up chain and then reports the row to the listener. What an item does is
// the listener's business.

#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Menu/VXMenuViewBaseT.h"

struct MenuStyle;
class VXFont;
class VXFontRes;

class VXMenuView : public VXMenuViewBaseT<VXListViewMR<VXListViewHover<VXListViewVert>>> {
public:
    enum ItemType : int32_t { Item = 1, Item2 = 2, Separator = 4, SubMenu = 8 };
    static constexpr int32_t kTextCapacity = 256;

    // The listener is not owned; the menu has no parent view.
    explicit VXMenuView(VXListView::INotify* listener);

    // Widest item text in the font.
    virtual int32_t getMaxTextWidth(VXFontRes* font) = 0;
    virtual int32_t getItemType(int32_t) { return Item; }
    virtual bool isItemChecked(int32_t) { return false; }
    // A disabled item is drawn greyed; a click on it neither closes the menu nor
    // reaches the listener.
    virtual bool isItemDisabled(int32_t) { return false; }
    virtual const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) = 0;
    virtual bool hasCheckColumn() { return false; }
    virtual int32_t getSeparatorCount() { return 0; }
    virtual void drawItemText(VXDC& dc, int32_t row, RECT& textRect);

    SIZE getSize(int32_t width, int32_t height) override;
    int32_t getRowHeight(int32_t row) override;
    int32_t getRowTotalHeight() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;

    bool subMenuColumn() const { return m_subMenuColumn; }
    void setSubMenuColumn(bool on) { m_subMenuColumn = on; }
    const MenuStyle* menuStyle() const { return m_menuStyle; }

protected:
    int32_t itemHeight();
    int32_t separatorHeight();
    int dpi() const { return getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96; }

private:
    const MenuStyle* m_menuStyle = nullptr;  // in the theme
    bool m_subMenuColumn = false;
};
