/*
 * Supplies the titles of the menu bar and copies row texts from the open menu into the caller's
 * buffer. The constructor reads each title through its menu pointer, so no entry may be null.
 */
#include "Halvane/Frame/MainMenuBar.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace {
// Copies the text into the caller's buffer: the list keeps no texts of its own.
const wchar_t* intoBuffer(const std::wstring& text, wchar_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return L"";
    // One place is kept for the terminator: capacity 4 turns "abcdef" into "abc".
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return buffer;
}
}  // namespace

const wchar_t* MainMenuBar::DropDown::getItemText(int32_t row, wchar_t* buffer, int32_t capacity) {
    return intoBuffer(current() ? current()->getText(row) : std::wstring(), buffer, capacity);
}

MainMenuBar::MainMenuBar(VXListView::INotify* listener, const Menus& menus)
    : VXMenuBarView(nullptr, std::make_unique<DropDown>(listener, menus)) {
    // Titles are stored once; a later setMenu changes the rows but not the title.
    for (int32_t i = 0; i < kMenus; ++i) m_titles[static_cast<size_t>(i)] = menus[static_cast<size_t>(i)]->getTitle();
}

const wchar_t* MainMenuBar::getTitle(int32_t index, wchar_t*, int32_t) {
    return index >= 0 && index < kMenus ? m_titles[static_cast<size_t>(index)].c_str() : L"";
}

int32_t MainMenuBar::getTitleLength(int32_t index) {
    return index >= 0 && index < kMenus ? static_cast<int32_t>(m_titles[static_cast<size_t>(index)].size()) : 0;
}
