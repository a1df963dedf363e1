/*
 * Builds message lines out of coloured runs, wraps them and paints them. Text and spans gather in
 * m_lines through pushLine, insertLine and addColorText; adjustLines then cuts each line into
 * m_pieces, and drawLines paints those. The pieces hold raw pointers into the strings of m_lines,
 * so all text must be in place before wrapping, and the object must outlive the painting.
 */
#include "TradeUI/DlgTrade/MsgColorLines.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/Render/VXDC.h"

namespace {

// The cast to unsigned matters where wchar_t is signed: a negative value would otherwise pass as
// below 0x80 and count 1.
int widthOf(wchar_t c) { return static_cast<uint32_t>(c) < 0x80 ? 1 : 2; }

// Whatever the top byte holds is replaced by FF, so 0x000000FF goes on as 0xFF0000FF.
VXColor fromGdi(uint32_t color) { return VXColor::fromUInt((color & 0xFFFFFFu) | 0xFF000000u); }

}  // namespace

// Moving a vector hands over its buffer without moving the strings in it, so the pieces' pointers
// stay valid, even for short texts stored inside the string object.
MsgColorLines::MsgColorLines(MsgColorLines&& other) noexcept
    : m_lines(std::move(other.m_lines)), m_pieces(std::move(other.m_pieces)) {
    other.m_lines.clear();
    other.m_pieces.clear();
}

MsgColorLines& MsgColorLines::operator=(MsgColorLines&& other) noexcept {
    // Swapping both vectors keeps each set of pieces with the lines it points into, and a
    // self-move changes nothing.
    m_lines.swap(other.m_lines);
    m_pieces.swap(other.m_pieces);
    return *this;
}

void MsgColorLines::pushLine(std::wstring&& text) { m_lines.push_back({std::move(text), {}}); }

void MsgColorLines::insertLine(size_t position, const std::wstring& text) {
    // With 3 lines, position 9 becomes 3, the end. Inserting can relocate the line objects, which
    // would leave existing pieces pointing at old text, so insert before adjustLines.
    position = std::min(position, m_lines.size());
    m_lines.insert(m_lines.begin() + static_cast<ptrdiff_t>(position), ColorLine{text, {}});
}

void MsgColorLines::addColorText(const wchar_t* text, uint32_t color) {
    if (!text || !*text) return;
    if (m_lines.empty()) m_lines.emplace_back();
    ColorLine& line = m_lines.back();
    // The span starts where the old text ended: adding "cd" to "ab" gives start 2, length 2. Spans
    // added this way are therefore in order and never overlap.
    const auto start = static_cast<int32_t>(line.text.size());
    line.text += text;
    line.spans.push_back({start, static_cast<int32_t>(line.text.size()) - start, color});
}

void MsgColorLines::adjustLines(int32_t maxChars) {
    if (!m_pieces.empty()) {
        VXLOG_WARN("MsgColorLines::adjustLines: the lines are wrapped already");
        VX_ASSERT_FAIL();
    }
    // A width of nothing would cut no character at all, for ever.
    maxChars = std::max(maxChars, 1);
    for (ColorLine& line : m_lines) addLine(line, maxChars);
}

void MsgColorLines::addLine(ColorLine& line, int32_t maxChars) {
    const wchar_t* text = line.text.c_str();
    const auto length = static_cast<int32_t>(line.text.size());
    // The spans are taken into a local list because takeSpans trims them as it goes; nextSpan
    // remembers across pieces how far it got.
    std::vector<ColorSpan> spans = std::move(line.spans);
    line.spans.clear();
    size_t nextSpan = 0;
    int32_t pos = 0;
    // The spans that start before `end`, relative to `pos`; a span running past `end`
    // stays behind with its rest.
    auto takeSpans = [&](int32_t end) {
        std::vector<ColorSpan> out;
        while (nextSpan < spans.size()) {
            ColorSpan& s = spans[nextSpan];
            if (s.length <= 0) {
                ++nextSpan;
                continue;
            }
            // With pos 4, a span of start 2 and length 5 becomes start 4, length 3. One lying
            // wholly before pos ends with a length of 0 or less, and the check above drops it on
            // the next turn.
            if (s.start < pos) {
                // Spans overlap or are out of order: the part already painted goes.
                VXLOG_WARN("MsgColorLines::addLine: a span starts before its piece");
                VX_ASSERT_FAIL();
                s.length -= pos - s.start;
                s.start = pos;
                continue;
            }
            if (s.start >= end) break;
            // With pos 0 and end 4, a span {2, 5} yields {2, 2} here and is left as {4, 3}; the
            // next piece, starting at 4, takes it as {0, 3}.
            out.push_back({s.start - pos, std::min(s.length, end - s.start), s.color});
            if (s.start + s.length > end) {
                s.length -= end - s.start;
                s.start = end;
                break;
            }
            ++nextSpan;
        }
        return out;
    };
    // The test counts characters while the cut counts half-widths. A rest of at most maxChars
    // characters fits even if all are wide, so it needs no cut; a longer rest of narrow characters
    // may still fit whole and leave nothing for the tail.
    while (length - pos > maxChars) {
        int32_t end = pos, weight = 0;
        while (end < length && weight < 2 * maxChars) {
            const int w = widthOf(text[end]);
            // A wide character that would cross the limit moves to the next piece: at maxChars 2,
            // three narrow characters weigh 3, and a wide one would make 5, over 4.
            if (weight + w > 2 * maxChars) break;
            weight += w;
            ++end;
        }
        if (end == pos) ++end;  // a piece holds at least one character
        // takeSpans measures from pos, so it has to run before pos advances.
        m_pieces.push_back({text + pos, end - pos, takeSpans(end)});
        pos = end;
    }
    // An empty line still gives one empty piece, so drawLines leaves a blank row for it. A line
    // used up exactly by the loop adds nothing here.
    if (pos < length || length == 0) m_pieces.push_back({text + pos, length - pos, takeSpans(length)});
}

RECT drawLines(VXDC& dc, const RECT& start, int lineHeight, int lineGap,
               const std::vector<ColorLinePiece>& pieces, VXColor defaultColor) {
    RECT cur = start;
    constexpr UINT kFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT;
    auto run = [&](const wchar_t* text, int32_t length, VXColor color) {
        if (length <= 0) return;
        dc.setTextColor(color);
        // Once the runs have passed the right edge, the maximum keeps the rectangle from having
        // its right side left of its left.
        RECT r{cur.left, cur.top, std::max(cur.right, cur.left), cur.top + lineHeight};
        dc.drawTextW(text, length, &r, kFormat);
        cur.left += dc.getTextExtent(text, length).cx;
    };
    const VXColor old = dc.getTextColor();
    for (const ColorLinePiece& piece : pieces) {
        int32_t at = 0;
        for (const ColorSpan& s : piece.spans) {
            // The span is clamped to what is still unpainted. In a piece of 5 characters, a span
            // {1, 3} gives a default run 0 to 1, a coloured run 1 to 4 and a default run 4 to 5.
            int32_t from = std::max(s.start, at);
            int32_t to = std::min(s.start + s.length, piece.length);
            if (s.start < at || s.start + s.length > piece.length || s.length < 0) {
                VXLOG_WARN("drawLines: a span reaches outside its piece");
                VX_ASSERT_FAIL();
            }
            from = std::min(from, piece.length);
            run(piece.text + at, from - at, defaultColor);
            if (to > from) run(piece.text + from, to - from, fromGdi(s.color));
            // `at` only moves forward, so no character is painted twice, even when spans overlap.
            at = std::max(at, std::max(from, to));
        }
        run(piece.text + at, piece.length - at, defaultColor);
        cur.left = start.left;
        cur.top += lineHeight + lineGap;
    }
    dc.setTextColor(old);
    // The height of the start rectangle is kept, not reduced: top 10, bottom 50 and two pieces of
    // height 18 with gap 2 return top 50, bottom 90.
    return {start.left, cur.top, start.right, cur.top + (start.bottom - start.top)};
}
