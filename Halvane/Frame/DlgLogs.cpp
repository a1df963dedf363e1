/*
 * Feeds a log's records to a text grid one cell at a time. reRead stores the list's length as the
 * row count, when the panel is shown and on certain events, while getCellText fetches the record
 * afresh for each cell. The count can therefore lag behind the list until the next reRead.
 */
#include "Halvane/Frame/DlgLogs.h"

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/VXWnd.h"

DlgLogGridBase::DlgLogGridBase() : DlgLogGrid(nullptr, nullptr) {}

void DlgLogGridBase::reRead() {
    m_rows = static_cast<int32_t>(records().size());
    updateRows();
}

const wchar_t* DlgLogGridBase::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (row < 0) return nullptr;
    // Held while it is drawn; a row past the end of a list cut back since the
    // last read draws nothing.
    m_drawn = records().at(static_cast<size_t>(row));
    if (!m_drawn) return nullptr;
    // The cell's colour goes in as the default; getValue may replace it, so it is written back.
    uint32_t colour = value.text.toUInt();
    const wchar_t* text = m_drawn->getValue(fieldId, value.buf, colour);
    value.text = VXColor::fromUInt(colour);
    return text;
}

SIZE DlgLogGridBase::getSize(int32_t, int32_t) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const float sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    return SIZE{static_cast<int32_t>(kWidth * sx), static_cast<int32_t>(kHeight * sy)};
}

void DlgLogGridBase::onVisibleChanged(bool shown) {
    DlgLogGrid::onVisibleChanged(shown);
    if (shown) reRead();
}

void DlgLogGridBase::onLogMsg(uint32_t id, bool ownId) {
    if (ownId || id == kMsgSelAccChanged || id == kMsgNewTradingDay) reRead();
    // A recount leaves the row count alone and just redraws.
    if (id == kMsgRecount && !isHidden() && getWnd()) repaint();
}
