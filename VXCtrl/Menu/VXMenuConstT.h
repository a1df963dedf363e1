#pragma once
// A pop-up menu of fixed texts: one ordinary item per text of a static array,
// as wide as its longest text. A click reports the row to the listener,
// which runs the command. Texts outside the array give an empty text and an
// "assert" record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "Include/VXLog.h"
#include "VXCtrl/Menu/VXMenuView.h"
#include "VXCtrl/Render/VXFont.h"

template <size_t N>
class VXMenuConstT : public VXMenuView {
public:
    // The texts outlive the menu (a static array); the listener is not owned.
    VXMenuConstT(VXListView::INotify* listener, const wchar_t* const (&texts)[N])
        : VXMenuView(listener), m_texts(texts) {}

    int32_t getRowCount() override { return static_cast<int32_t>(N); }
    int32_t getMaxTextWidth(VXFontRes* font) override {
        size_t chars = 0;
        for (const wchar_t* t : m_texts) chars = std::max(chars, std::wcslen(t));
        return font ? static_cast<int32_t>(chars) * font->getCJKCharSize().cx : 0;
    }
    const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override {
        if (row < 0 || static_cast<size_t>(row) >= N) {
            VX_ASSERT_FAIL();
            return L"";
        }
        return m_texts[row];
    }

private:
    const wchar_t* const (&m_texts)[N];
};
