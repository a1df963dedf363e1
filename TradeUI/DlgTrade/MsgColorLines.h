#pragma once
// Message lines whose runs of characters carry their own colours, wrapped to a box's
// width and painted run by run: the order descriptions, warnings and refusals of the
// order boxes. Widths count in half-width units: a character below U+0080 is 1, any
// other 2 (one wide character outside the basic plane too: our wide characters are
// 32-bit, so none is ever split). UI thread.
//
// The wrapped pieces point into the lines' texts: the lines stay as they are while the
// pieces are used, and wrapping moves the lines' spans into the pieces, so it runs once.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/UI/WinTypes.h"

class VXDC;
struct VXColor;

struct ColorSpan {
    int32_t start = 0;   // character index in its line, or piece
    int32_t length = 0;  // characters
    uint32_t color = 0;  // 0x00BBGGRR
};

struct ColorLine {
    std::wstring text;
    std::vector<ColorSpan> spans;  // increasing starts, no overlap
};

struct ColorLinePiece {
    const wchar_t* text = nullptr;  // into a line's text
    int32_t length = 0;
    std::vector<ColorSpan> spans;  // starts relative to the piece
};

class MsgColorLines {
public:
    MsgColorLines() = default;
    // The source is left empty.
    MsgColorLines(MsgColorLines&& other) noexcept;
    MsgColorLines& operator=(MsgColorLines&& other) noexcept;
    MsgColorLines(const MsgColorLines&) = delete;
    MsgColorLines& operator=(const MsgColorLines&) = delete;

    // A new line without spans.
    void pushLine(std::wstring&& text);
    // A copy of the text as a new line before line `position` (past the end: at the end).
    void insertLine(size_t position, const std::wstring& text);
    // Appends the text to the last line in that colour (a first line when there is none);
    // a null or empty text adds nothing.
    void addColorText(const wchar_t* text, uint32_t color);

    // Wraps every line to `maxChars` full-width characters (at least 1).
    void adjustLines(int32_t maxChars);

    const std::vector<ColorLine>& lines() const { return m_lines; }
    const std::vector<ColorLinePiece>& pieces() const { return m_pieces; }
    bool empty() const { return m_lines.empty(); }

private:
    // Cuts one line into pieces and moves its spans into them.
    void addLine(ColorLine& line, int32_t maxChars);

    std::vector<ColorLine> m_lines;
    std::vector<ColorLinePiece> m_pieces;
};

// Paints the pieces from the rectangle's top left, one piece a line, each run in its
// colour (outside every span: the default colour), single-line and top-aligned.
// Returns the rectangle after the last line: its left edge back at the start, its top
// below the last line and its gap.
RECT drawLines(VXDC& dc, const RECT& start, int lineHeight, int lineGap,
               const std::vector<ColorLinePiece>& pieces, VXColor defaultColor);
