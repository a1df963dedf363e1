#include "VXCtrl/Render/VXFont.h"

#include <cmath>
#include <cwchar>

#include "Include/VXFunctions.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXGDIMgr.h"

int16_t fontPixelSize(int16_t height, int dpi) {
    const float exact = static_cast<float>(height) * static_cast<float>(dpi) / 96.0f;
    return static_cast<int16_t>(std::round(exact));  // half away from zero
}

VXFontRes::VXFontRes(const wchar_t* face, int16_t pixelSize, uint16_t weight)
    : m_pixelSize(pixelSize), m_weight(weight) {
    std::wcsncpy(m_face, face ? face : L"", 31);
    m_desc = pango_font_description_new();
    pango_font_description_set_family(m_desc, to_utf8String(m_face).c_str());
    // The pixel size is the character height, as a negative GDI height asks.
    pango_font_description_set_absolute_size(m_desc, double(pixelSize) * PANGO_SCALE);
    pango_font_description_set_weight(m_desc, static_cast<PangoWeight>(weight));
}

VXFontRes::~VXFontRes() { pango_font_description_free(m_desc); }

SIZE VXFontRes::getTextSize(const wchar_t* text, int length) const {
    if (!text || length == 0 || (length < 0 && !*text)) return {0, 0};
    VXTextSizeDC& dc = VXTextSizeDC::get();
    const VXFontRes* old = dc.selectFont(this);
    SIZE size = dc.getTextExtent(text, length);
    dc.selectFont(old);
    return size;
}

SIZE VXFontRes::getCJKCharSize() {
    if (m_cjk.cx == 0 || m_cjk.cy == 0) m_cjk = getTextSize(L"\u4E2D", 1);
    return m_cjk;
}

SIZE VXFontRes::getDigitSize() {
    if (m_digit.cx == 0 || m_digit.cy == 0) m_digit = getTextSize(L"8", 1);
    return m_digit;
}

VXFont::VXFont(std::wstring_view face, int16_t height, uint16_t weight)
    : m_height(height), m_weight(weight) {
    const size_t n = std::min(face.size(), kMaxFace);
    face.copy(m_face, n);
    m_face[n] = 0;
}

VXFontRes* VXFont::getFont(int dpi) const {
    auto it = m_byDpi.find(dpi);
    if (it != m_byDpi.end()) return it->second.get();
    auto font = VXGDIMgr::getInstance().getFontRes(m_face, fontPixelSize(m_height, dpi), m_weight);
    VXFontRes* raw = font.get();
    m_byDpi.emplace(dpi, std::move(font));
    return raw;
}
