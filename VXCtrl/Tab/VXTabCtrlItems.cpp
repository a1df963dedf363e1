/*
 * Keeps the tabs in order together with a running sum of their widths. addItem, delItem and
 * clearItems change list and sum together; no method alters a stored width, so the sum needs no
 * recount. The current index belongs to the caller and is passed in by reference wherever
 * removing, moving or clearing can affect it.
 */
#include "VXCtrl/Tab/VXTabCtrlItems.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"

namespace {
// Longer text is cut without notice to the first kMaxText characters.
std::wstring clipText(std::wstring_view text) {
    return std::wstring(text.substr(0, std::min(text.size(), VXTabCtrlItems::kMaxText)));
}
}  // namespace

void VXTabCtrlItems::addItem(std::wstring_view text, int32_t width) {
    if (width < 0) {
        VX_ASSERT_FAIL();
        width = 0;
    }
    m_items.push_back(Item{clipText(text), width, nullptr});
    m_widthSum += width;
}

void VXTabCtrlItems::setItemText(int index, std::wstring_view text) {
    if (!VX_ASSERT(inRange(index))) return;
    m_items[index].text = clipText(text);
}

void VXTabCtrlItems::setItemData(int index, void* data) {
    if (!VX_ASSERT(inRange(index))) return;
    m_items[index].data = data;
}

bool VXTabCtrlItems::delItem(int index, int32_t& cur) {
    if (!VX_ASSERT(inRange(index))) return false;
    m_widthSum -= m_items[index].width;
    m_items.erase(m_items.begin() + index);
    // With three tabs and cur 2, a removal leaves cur 1; removing the only tab gives -1.
    if (cur >= getItemCount()) cur = getItemCount() - 1;
    return true;
}

void VXTabCtrlItems::moveItem(int from, int to, int32_t& cur) {
    if (!VX_ASSERT(inRange(from) && inRange(to)) || from == to) return;
    // Rotating just the span between both places keeps the other tabs in order. A B C D moved from
    // 0 to 2 becomes B C A D, so a cur of 1 (B) drops to 0; from 2 to 0 gives C A B D, and a cur
    // of 0 (A) rises to 1.
    if (from < to)
        std::rotate(m_items.begin() + from, m_items.begin() + from + 1, m_items.begin() + to + 1);
    else
        std::rotate(m_items.begin() + to, m_items.begin() + from, m_items.begin() + from + 1);
    if (cur == from)
        cur = to;
    else if (from < cur && cur <= to)
        --cur;
    else if (to <= cur && cur < from)
        ++cur;
}

void VXTabCtrlItems::clearItems(int32_t& cur) {
    m_items.clear();
    m_widthSum = 0;
    cur = -1;
}

int32_t VXTabCtrlItems::getItemWidth(int index) const {
    return VX_ASSERT(inRange(index)) ? m_items[index].width : 0;
}

// Unlike the text and width getters, this one does not assert on a bad index.
void* VXTabCtrlItems::getItemData(int index) const { return inRange(index) ? m_items[index].data : nullptr; }

std::wstring VXTabCtrlItems::getItemText(int index) const {
    return VX_ASSERT(inRange(index)) ? m_items[index].text : std::wstring();
}

std::vector<int32_t> VXTabCtrlItems::pixelWidths(double scale) const {
    std::vector<int32_t> out;
    out.reserve(m_items.size());
    // Each width is rounded by itself, so the total can differ from the scaled sum: three widths
    // of 33 at 1.25 give 41 each, 123 in all, against 123.75.
    for (const Item& item : m_items) out.push_back(static_cast<int32_t>(std::lround(item.width * scale)));
    return out;
}
