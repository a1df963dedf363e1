#pragma once
// A combo box of texts: the drop-down lists them, at most eight rows before it scrolls,
// and the face shows the chosen one.

#include <string>
#include <vector>

#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXCtrl/List/VXListViewHover.h"

class VXComboDropList : public VXListViewHover<VXListViewVert> {
public:
    static constexpr int32_t kMaxShownRows = 8;

    VXComboDropList(VXUIBase* parent, VXListView::INotify* listener);

    void setItems(std::vector<std::wstring> items);
    const std::vector<std::wstring>& items() const { return m_items; }
    int32_t selected() const { return m_selected; }
    void setSelected(int32_t row) { m_selected = row; }

    // Before the window shows: the chosen row is highlighted; after: it is in view.
    void onBeforeShow();
    void onAfterShow();

    int32_t getRowCount() override { return static_cast<int32_t>(m_items.size()); }
    int32_t getRowHeight(int32_t) override;
    bool isRowSelected(VXListRowContext& ctx) override { return ctx.row == m_selected; }
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    SIZE getSize(int32_t width, int32_t height) override;
    // Framed: the list floats over whatever lies below the face.
    void draw(VXDC& dc, const RECT& clip) override;

private:
    std::vector<std::wstring> m_items;
    int32_t m_selected = -1;
};

class VXComboBox : public VXComboBoxViewBaseT<VXComboDropList> {
public:
    using VXComboBoxViewBaseT::VXComboBoxViewBaseT;

    void setItems(std::vector<std::wstring> items) { dropList().setItems(std::move(items)); }
    int32_t getSelRow() { return dropList().selected(); }
    std::wstring getSelText();

    void setSelRow(int32_t row) override;
    void drawSelItem(VXDC& dc, const RECT& textRect) override;
};
