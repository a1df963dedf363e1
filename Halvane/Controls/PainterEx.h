#pragma once
// The main-contract mark: a small "主" (main contract) or "次" (second main
// contract) drawn as a superscript right behind an instrument's text in a list
// or grid cell. The caller draws the text first, then the mark for the same
// cell. The mark follows the text as the cell aligns it (left, centred or
// right), one pixel after its last character, top-aligned with the cell and
// cut at the cell's right edge. UI thread, inside a paint.

#include <cstdint>

#include "Platform/UI/WinTypes.h"

class VXDC;
class VXFontRes;

// The master type of an instrument's quote key.
enum MasterMark : uint8_t { kMarkNone = 0, kMarkMain = 1, kMarkSecond = 2 };

// align: 1 left, 2 right, any other value centred. The text is measured in
// textFont (selected for the measurement only); the mark drawn in markFont.
// Leaves the context's text colour set to the mark colour (nothing is drawn
// and nothing set for kind 0, an unknown kind or an empty text).
void drawMaster(VXDC& dc, const wchar_t* text, const RECT& cell, uint8_t align, const VXFontRes* markFont,
                uint8_t kind, const VXFontRes* textFont);
// The same, measuring in the font selected in the context.
void drawMaster(VXDC& dc, const wchar_t* text, const RECT& cell, uint8_t align, const VXFontRes* markFont,
                uint8_t kind);
