#pragma once
// Fonts. A VXFont is the description a style or a view holds (face, height at 96 DPI,
// weight); VXFont::getFont turns it into a VXFontRes for one DPI. Created fonts are
// shared through the process-wide cache of VXGDIMgr: one per (face, pixel size,
// weight). Fonts are made on the UI thread only; the extents of an existing VXFontRes
// may be measured on any thread, each thread measuring in its own VXTextSizeDC.

#include <pango/pango.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/UI/WinTypes.h"

class VXFontRes {
public:
    VXFontRes(const wchar_t* face, int16_t pixelSize, uint16_t weight);
    ~VXFontRes();
    VXFontRes(const VXFontRes&) = delete;
    VXFontRes& operator=(const VXFontRes&) = delete;

    // Extent of the text in pixels; length -1 means up to the terminator. A null or
    // empty text, or length 0, is 0 by 0.
    SIZE getTextSize(const wchar_t* text, int length = -1) const;
    // Extents of "中" and of "8", measured on first use: views take them as the line
    // height and the width of a digit.
    SIZE getCJKCharSize();
    SIZE getDigitSize();

    const PangoFontDescription* description() const { return m_desc; }
    const wchar_t* face() const { return m_face; }
    int16_t pixelSize() const { return m_pixelSize; }
    uint16_t weight() const { return m_weight; }

private:
    PangoFontDescription* m_desc = nullptr;
    wchar_t m_face[32] = {};
    int16_t m_pixelSize = 0;
    uint16_t m_weight = 400;
    SIZE m_cjk{0, 0};
    SIZE m_digit{0, 0};
};

class VXFont {
public:
    static constexpr size_t kMaxFace = 31;

    VXFont() = default;
    // Keeps at most 31 characters of the face.
    VXFont(std::wstring_view face, int16_t height, uint16_t weight);

    // The font for the DPI, made on first use; valid while this description lives.
    // UI thread only.
    VXFontRes* getFont(int dpi) const;

    const wchar_t* face() const { return m_face; }
    int16_t height() const { return m_height; }
    uint16_t weight() const { return m_weight; }

private:
    // Copies share the created fonts; filled lazily by const callers on the UI thread.
    mutable std::map<int, std::shared_ptr<VXFontRes>> m_byDpi;
    wchar_t m_face[kMaxFace + 1] = {};
    int16_t m_height = 14;
    uint16_t m_weight = 400;
};

// Pixel size of a height given at 96 DPI, for a DPI: single precision, rounded half
// away from zero.
int16_t fontPixelSize(int16_t height, int dpi);
