/*
 * Lists an account's bank transfers in a grid whose columns can be resized and reordered.
 * TransferColumns keeps the layout, while DlgReportTransfer keeps the records and turns their raw
 * fields into cell text. The two meet in the field ids 8050 to 8055: a cell is found by id and not
 * by position, so moving a column needs no change in getCellText.
 */
#include "TradeUI/DlgAccountService/DlgReportTransfer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// A broker's text field, which may fill its width without a terminator.
template <size_t N>
std::string_view recordText(const char (&field)[N]) {
    // The view points into the record itself, so it must not outlive the record.
    return std::string_view(field, strnlen(field, N));
}

// Copies a text into the cell's buffer, cut to fit.
const wchar_t* intoCell(VXCellValue& value, const std::wstring& text) {
    // One place is kept for the terminator, since copy() does not write one.
    const size_t n = std::min(text.size(), VXCellValue::kChars - 1);
    text.copy(value.buf, n);
    value.buf[n] = L'\0';
    return value.buf;
}

// A value beyond what any money figure holds, or not a number at all (the
// not-yet marker is told apart before this is asked).
bool isNoAmount(double value) { return !isValidNumber(value); }

}  // namespace

// ---- TransferColumns ----

int32_t TransferColumns::getTotalWidth() const {
    int32_t total = 0;
    for (const TransferColumn& c : m_cols) total += c.width;
    return total;
}

void TransferColumns::setColWidth(uint32_t index, int32_t width) {
    if (index >= m_cols.size() || width < 0) {
        VX_ASSERT_FAIL();
        return;
    }
    m_cols[index].width = width;
}

bool TransferColumns::moveCol(uint32_t from, uint32_t to) {
    if (from == to || from >= m_cols.size() || to >= m_cols.size()) return false;
    TransferColumn moved = std::move(m_cols[from]);
    m_cols.erase(m_cols.begin() + from);
    // `to` is the position after the removal: moving 0 to 2 in A B C D gives B C A D, and the last
    // index inserts at the end.
    m_cols.insert(m_cols.begin() + to, std::move(moved));
    return true;
}

void TransferColumns::calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) const {
    // Widths already in the vector are only ever raised, never lowered; without a font resource
    // the captions count as 0.
    if (widths.size() < m_cols.size()) widths.resize(m_cols.size(), 0);
    const VXFontRes* res = font.getFont(96);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        const int32_t w = res ? res->getTextSize(m_cols[i].caption.c_str()).cx : 0;
        widths[i] = std::max(widths[i], w);
    }
}

// Called from the TransferColumns constructor, this version runs and not the dialog's override,
// whose object is not built yet at that point.
void TransferColumns::restoreHeaderData() {
    m_cols = {{L"流水号", 8050, 88, 1},  {L"银行账号", 8051, 188, 1}, {L"转账方向", 8052, 128, 1},
              {L"转账金额", 8053, 88, 1}, {L"转账时间", 8054, 68, 1},  {L"信息", 8055, 168, 1}};
}

// ---- DlgReportTransfer ----

DlgReportTransfer::DlgReportTransfer() : VXWndUIBase(nullptr, nullptr) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setListStyle(&theme->grid1.list);
        setHeaderStyle(&theme->grid1.header);
    }
}

void DlgReportTransfer::restoreHeaderData() {
    TransferColumns::restoreHeaderData();
    resetRows();
    updateHead();
}

const wchar_t* DlgReportTransfer::directionText(const char* tradeCode, size_t width) {
    const std::string_view code(tradeCode, strnlen(tradeCode, width));
    if (code == "202001") return L"银行 -> 期货";
    if (code == "202002") return L"期货 -> 银行";
    return L"未知";
}

std::wstring DlgReportTransfer::amountText(double amount) {
    // Tested first: DBL_MIN is a tiny positive number, which two decimals would show as 0.00.
    if (amount == DBL_MIN || amount == -DBL_MIN) return L"...";
    if (isNoAmount(amount)) return L"-";
    return fmt::format(L"{:.2f}", amount);
}

void DlgReportTransfer::setRecords(std::vector<TransferSerialPtr> records) {
    m_records = std::move(records);
    resetRows();
    repaint();
}

// The result points at a literal or into value.buf, so text from the buffer lasts only until value
// is reused. An unknown row or id gives null.
const wchar_t* DlgReportTransfer::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (row < 0 || row >= getRowCount()) return nullptr;
    // The pointer is not checked, so setRecords must be given no null records.
    const CTP_677::CThostFtdcTransferSerialField& rec = *m_records[static_cast<size_t>(row)];
    switch (fieldId) {
    case 8050: return intoCell(value, std::to_wstring(rec.PlateSerial));
    case 8051: return intoCell(value, from_gbk(recordText(rec.BankAccount)));
    case 8052: return directionText(rec.TradeCode, sizeof rec.TradeCode);
    case 8053:
        value.firstFont = false;
        return intoCell(value, amountText(rec.TradeAmount));
    case 8054:
        value.firstFont = false;
        return intoCell(value, from_gbk(recordText(rec.TradeTime)));
    case 8055: return intoCell(value, from_gbk(recordText(rec.ErrorMsg)));
    default: return nullptr;
    }
}
