#pragma once
// Small pieces the spread and strategy grids share: a root order's cell read
// under its lock, and the placing of a child.

#include <memory>
#include <shared_mutex>

#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/VXUIBase.h"

// A rectangle given to a child only when it changed.
void placeChild(VXUIBase& child, const RECT& rect);

// The root order's text and colour for a column, read with its root lock
// held shared; the cell keeps the order alive while its text is drawn. Null
// when the order has no text for the column.
template <class Root>
const wchar_t* rootCellText(const std::shared_ptr<Root>& root, int fieldId, ItemTextColor& cell, VXCellValue& value) {
    cell.reset();
    if (!root) return nullptr;
    cell.rowOwner = root;
    cell.color = value.text.toUInt();
    const wchar_t* text = nullptr;
    {
        std::shared_lock lock(root->rootLock());
        text = root->getText(fieldId, cell);
    }
    if (!text) return nullptr;
    value.text = VXColor::fromUInt(cell.color);
    value.firstFont = cell.valueClass != FieldValue::NumberLike;
    return text;
}
