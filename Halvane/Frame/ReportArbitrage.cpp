/*
 * Feeds the grid from a block of instrument codes: a row number is resolved to its instrument on
 * each request, and marks are held per instrument instead of per row. The row count, cell text and
 * check state all go through the block, so without one the grid is empty. Replacing the block
 * drops the old marks and selection before the rows are counted again.
 */
#include "Halvane/Frame/ReportArbitrage.h"

#include <algorithm>
#include <string>

#include "Halvane/Controls/Themes.h"

ReportArbitrage::ReportArbitrage() : ViewBorder<ReportArbitrageGrid>(nullptr, nullptr) {
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) {
        setListStyle(&theme->appGrid1.list);
        setHeaderStyle(&theme->appGrid1.header);
        setStyle(&theme->dialogPanel);
    }
}

void ReportArbitrage::setBlock(BlockPtr block) {
    m_block = std::move(block);
    m_checked.clear();
    // A row number of the previous list would name an instrument of this one
    // that the user never picked.
    setSelectedRow(-1);
    updateRows();
}

void ReportArbitrage::reset() {
    m_checked.clear();
    updateRows();
}

ReportArbitrage::ArbPtr ReportArbitrage::getArbCodeInfo(int32_t row) const {
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (!m_block || row < 0) return nullptr;
    const CodeKey code = m_block->getCodeAt(static_cast<uint32_t>(row));
    return code ? code.getArbCodeInfo() : nullptr;
}

bool ReportArbitrage::isRowChecked(int32_t row) const {
    const ArbPtr arb = getArbCodeInfo(row);
    return arb && m_checked.count(arb) > 0;
}

void ReportArbitrage::toggleRowCheck(int32_t row) {
    const ArbPtr arb = getArbCodeInfo(row);
    if (!arb) return;
    // erase returns how many entries it removed: 1 means the mark is now gone, 0 that there was
    // none, so it is added.
    if (!m_checked.erase(arb)) m_checked.insert(arb);
}

int32_t ReportArbitrage::getRowCount() {
    const BlockCodesPtr codes = m_block ? m_block->getCodes() : nullptr;
    return codes ? static_cast<int32_t>(codes->size()) : 0;
}

const wchar_t* ReportArbitrage::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (fieldId == kColCheck) return nullptr;
    m_drawn = getArbCodeInfo(row);
    if (!m_drawn) return nullptr;
    const std::wstring text = m_drawn->getCellText(fieldId);
    if (text.empty()) return nullptr;
    // Long text is cut to leave room for the terminator, which copy does not write.
    const size_t n = std::min(text.size(), VXCellValue::kChars - 1);
    text.copy(value.buf, n);
    value.buf[n] = 0;
    return value.buf;
}
