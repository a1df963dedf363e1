#pragma once
// The owner-drawn list: a column of rows the list does not own. The subclass answers
// how many rows there are, how high each is and how to draw one; the list maps points
// to rows through a row context, paints the visible rows over zebra backgrounds and
// turns clicks into its row hooks and its listener's calls. No per-row state is kept:
// every paint and mouse event asks the subclass again.

#include <cstdint>
#include <memory>

#include "VXCtrl/VXUIBase.h"

struct ListViewStyle;

// What a row operation sees of its row; one per paint pass or mouse event.
struct VXListRowContext {
    enum Kind : int32_t { Painting = 1, Measuring = 2, Mouse = 3 };
    int32_t row = -1;  // visual row; -1 for none
    int32_t kind = Painting;
    RECT area{};  // the rows area of the list
    int32_t dataRow = -1;
    RECT contentRect{};
    RECT rowRect{};
    std::shared_ptr<void> data;
};

class VXListView : public VXUIBase {
public:
    class INotify {
    public:
        virtual void onListViewRowLDown(VXListView*, int32_t /*row*/, POINT) {}
        virtual void onListViewRowDblClicked(VXListView*, int32_t /*row*/, POINT) {}
        virtual void onListViewRowClicked(VXListView*, int32_t /*row*/, POINT) {}
        virtual void onListViewRowSelectChanged(VXListView*) {}
        // A list with a selection layer needs an answer; unanswered, nothing may move.
        virtual bool onListViewRowSelectChanging(VXListView*, int32_t /*from*/, int32_t /*to*/);

    protected:
        ~INotify() = default;
    };

    // The listener is not owned and may be null.
    VXListView(VXUIBase* parent, INotify* listener);

    virtual int32_t getRowCount() = 0;
    virtual int32_t getRowHeight(int32_t row);
    virtual int32_t getRowTotalHeight();
    virtual int32_t getFirstVisibleRow() { return 0; }
    virtual int32_t getFirstRowOffset() { return 0; }
    virtual void toRowContext(POINT pt, VXListRowContext& ctx);
    virtual RECT getRowContentRect(const RECT& rowRect);
    virtual void getRowRect(int32_t row, RECT& rect);
    virtual void updateRows() { repaint(); }
    virtual void resetRows() { repaint(); }
    virtual int32_t getMaxRowWidth();
    virtual RECT getRowsRect() { return getRect(); }
    virtual int32_t getRowWidth(int32_t row);
    virtual void prepareRow(VXListRowContext&) {}
    virtual std::shared_ptr<void> getRowData(VXListRowContext&) { return {}; }
    virtual void paintRows(VXDC& dc, VXListRowContext& ctx);
    virtual void onPaintRow(VXDC& dc, VXListRowContext& ctx);
    virtual void drawRow0(VXDC& dc, VXListRowContext& ctx);
    virtual void drawRow1(VXDC& dc, VXListRowContext& ctx) = 0;
    virtual void drawRowLine(VXDC& dc, VXListRowContext& ctx);
    virtual void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info);
    virtual bool isRowSelected(VXListRowContext&) { return false; }
    virtual void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info);
    virtual void onRowLDown(VXListRowContext& ctx, POINT pt, MouseInfo* info);
    virtual void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onVisibleChanged(bool shown) override;
    SIZE getSize(int32_t width, int32_t height) override;

    const ListViewStyle* listStyle() const { return m_listStyle; }
    void setListStyle(const ListViewStyle* style);
    INotify* listener() const { return m_listener; }

protected:
    float scaleX() const;
    float scaleY() const;
    // A point below every row, handed to the row hooks when the mouse left the rows.
    static constexpr POINT kNoRowPoint{-32768, -32768};

private:
    INotify* m_listener;
    const ListViewStyle* m_listStyle = nullptr;  // in the theme
};
