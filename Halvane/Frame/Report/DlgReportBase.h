#pragma once
// The report grid every report panel derives from: a text grid over a column
// layout, with the fitting of column widths to their contents and the export
// of the grid (its titles and every row, as shown) to a text file. Grid is a
// VXGridViewTextT over a header data layer whose layout type holds the
// columns (getCol(i)->caption for visible column i). UI thread only.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "Halvane/Frame/Report/ReportExport.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/StyleRecords.h"

// The boxes of the buy/sell column: "买" right-aligned in the half left of the
// cell's centre, "卖" left-aligned in the half right of it, each at most w (the
// width of "中") wide and cut at the cell's edges, so the two words stand
// staggered down the column. Null for any other text.
struct DirectionBox {
    RECT rect;
    uint8_t align;  // 1 left, 2 right
};
inline std::optional<DirectionBox> directionTextBox(std::wstring_view text, const RECT& cell, int32_t w) {
    const int32_t centre = (cell.left + cell.right) / 2;
    if (text == L"买") return DirectionBox{RECT{std::max(centre - w, cell.left), cell.top, centre, cell.bottom}, 2};
    if (text == L"卖") return DirectionBox{RECT{centre, cell.top, std::min(centre + w, cell.right), cell.bottom}, 1};
    return std::nullopt;
}

template <class Grid>
class DlgReportBase : public Grid {
public:
    static constexpr int32_t kFitSpare = 24;  // units added to the widest content
    static constexpr int32_t kDirectionField = 270;

    using Grid::Grid;

    void drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) override {
        if (this->getColFieldID(cell.col) != kDirectionField) {
            Grid::drawCellText(dc, text, cell);
            return;
        }
        // The font measures "中" once and keeps it.
        VXFontRes* font = const_cast<VXFontRes*>(dc.getFont());
        const int32_t w = font ? font->getCJKCharSize().cx : 0;
        const std::optional<DirectionBox> box = directionTextBox(text, cell.cellRect, w);
        if (!box) {
            // Only 买 and 卖 belong here; anything else is drawn plainly.
            VX_ASSERT_FAIL();
            Grid::drawCellText(dc, text, cell);
            return;
        }
        this->getTextContext(dc, text, box->rect, box->align);
    }

    // "自适应列宽": every column as wide as its widest content, title or
    // cell, plus 24 units.
    void autoFitColumns() {
        const ListViewStyle* style = this->listStyle();
        if (!style) return;
        const int32_t n = this->getColCount();
        std::vector<int32_t> widths(static_cast<size_t>(std::max(n, 0)), 0);
        this->calcContentMaxWidths(widths, style->font);
        this->calcHeadContentMaxWidths(widths, style->font);
        for (int32_t c = 0; c < n; ++c) this->setColWidth(c, widths[static_cast<size_t>(c)] + kFitSpare);
    }

    // The grid as exported: the titles, then every row from the first.
    ReportExportText exportText() {
        ReportExportText text;
        const int32_t cols = this->getColCount();
        for (int32_t c = 0; c < cols; ++c) {
            const auto* item = this->getCol(static_cast<size_t>(c));
            text.addCell(item ? std::wstring_view(item->caption) : std::wstring_view());
        }
        text.endLine();
        for (int32_t r = 0, rows = this->getRowCount(); r < rows; ++r) {
            for (int32_t c = 0; c < cols; ++c) {
                VXCellValue value;
                const wchar_t* cell = this->getCellText(r, this->getColFieldID(c), value);
                text.addCell(cell ? std::wstring_view(cell) : std::wstring_view());
            }
            text.endLine();
        }
        return text;
    }

    // Writes the export to path; an empty path does nothing. A failure is
    // shown in the error box over the panel's window; true when written.
    bool exportToFile(const std::string& path) {
        if (path.empty()) return false;
        switch (writeReportFile(path, exportText())) {
        case ReportExportResult::Written: return true;
        case ReportExportResult::OpenFailed: showError(this->getWnd(), L"无法打开文件"); return false;
        case ReportExportResult::WriteFailed: showError(this->getWnd(), L"写入文件失败"); return false;
        }
        return false;
    }
};
