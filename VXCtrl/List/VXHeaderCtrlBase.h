#pragma once
// The row of column captions above a grid. Not a view of its own: the host view embeds
// it (a grid takes it as a second base), paints it from its own paint and hands it the
// mouse messages that land in it, or all of them while a drag is in progress. The data
// layer above supplies the columns (count, widths in 96-DPI units, order, captions)
// through the hooks; the header only measures, hit-tests, drags and paints.

#include <cstdint>
#include <vector>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/WndMsg.h"

class VXDC;
class VXUIBase;
class VXFont;
struct HeaderStyle;

class VXHeaderCtrlBase {
public:
    enum DragState : int32_t { Idle = 0, Moving = 1, Resizing = 2 };
    static constexpr int32_t kMinColPx = 8;

    // The host is not owned; it outlives the header (usually it is the same object).
    explicit VXHeaderCtrlBase(VXUIBase* host);
    virtual ~VXHeaderCtrlBase() = default;

    virtual int32_t getColCount() = 0;
    virtual void drawHead(VXDC& dc, int32_t col, const RECT& textRect) = 0;
    virtual void onHeadMouse(uint32_t code, const RECT& headRect, POINT pt, MouseInfo* info);
    virtual void onHeadItemMouse(int32_t, const RECT&, uint32_t, POINT, MouseInfo*) {}
    virtual RECT getItemTextRect(VXDC& dc, int32_t col, const RECT& captionRect, bool mirrored);
    virtual int32_t getFirstVisibleCol() { return 0; }
    // Pixels of the first visible column hidden to the left.
    virtual int32_t getHeadOffsetX() { return 0; }
    // Widths here and below are in 96-DPI units.
    virtual void onColResizing(int32_t, int32_t) {}
    virtual void setColWidth(int32_t, int32_t) {}
    virtual void moveCol(int32_t, int32_t) {}
    virtual void updateHead() {}
    virtual void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font);
    virtual void calcHeadContentMaxWidths(std::vector<int32_t>& widths);
    // Brings back the default columns; only a data layer knows them.
    virtual void restoreHeaders();
    virtual int32_t getColWidth(int32_t col) = 0;
    virtual bool canMoveCol(int32_t, int32_t) { return true; }

    void drawItems(VXDC& dc, const RECT& headRect, bool mirrored, bool drawDragged);
    HCURSOR getHeadCursor(const RECT& headRect, POINT pt);

    const HeaderStyle* headerStyle() const { return m_style; }
    void setHeaderStyle(const HeaderStyle* style) { m_style = style; }
    int32_t dragState() const { return m_dragState; }
    int32_t dragCol() const { return m_dragCol; }
    bool isDragging() const { return m_dragState != Idle; }
    bool moved() const { return m_moved; }

protected:
    float headScale() const;
    // A column's width in pixels at the host window's scale.
    int32_t colWidthPx(int32_t col);
    // Width in units for a resize drag reaching x: at least kMinColPx pixels.
    int32_t resizeWidthAt(int32_t x);
    VXUIBase* host() const { return m_host; }
    void shiftAnchor(int32_t dx) {
        if (m_anchorX != -1) m_anchorX += dx;
    }

private:
    void pressAt(const RECT& headRect, POINT pt);
    void dragMove(const RECT& headRect, POINT pt);
    void endDrag();

    const HeaderStyle* m_style = nullptr;  // in the theme
    HCURSOR m_sizeCursor = nullptr;        // owned by the cursor cache
    VXUIBase* m_host;
    int32_t m_dragState = Idle;
    int32_t m_dragCol = -1;
    bool m_moved = false;
    int32_t m_anchorX = -1;
    int32_t m_grabX = 0;
    std::vector<int32_t> m_widthsAtPress;
};
