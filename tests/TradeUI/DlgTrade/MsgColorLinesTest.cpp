// Coloured message lines: where a line is cut (half-width units, the width mended to at
// least one character), how a span follows the cut, what adding text does to the spans,
// and runs painted in their colours at their places.

#include "TradeUI/DlgTrade/MsgColorLines.h"

#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

std::vector<int32_t> pieceLengths(const MsgColorLines& lines) {
    std::vector<int32_t> out;
    for (const ColorLinePiece& p : lines.pieces()) out.push_back(p.length);
    return out;
}

bool operator==(const ColorSpan& a, const ColorSpan& b) {
    return a.start == b.start && a.length == b.length && a.color == b.color;
}

TEST(MsgColorLines, LinesAreCutAtTwiceTheWidthInHalfWidthUnits) {
    const struct {
        const wchar_t* text;
        int32_t a;
        std::vector<int32_t> pieces;
    } cases[] = {
        {L"中中中", 3, {3}},
        {L"中中中中", 3, {3, 1}},
        // 1 + 1 + 2 + 2 = 6: the third wide character would pass it.
        {L"ab中中中", 3, {4, 1}},
        {L"abcdefg", 3, {6, 1}},
        {L"abc", 3, {3}},
        {L"abcdefghijkl", 3, {6, 6}},
        // A wide character that would pass 2a ends the piece before it.
        {L"abcde中f", 3, {5, 2}},
        // Outside the basic plane: one character two wide, never half of one.
        {L"\U0001F600\U0001F600\U0001F600\U0001F600", 3, {3, 1}},
        {L"a\U0001F600\U0001F600\U0001F600", 3, {3, 1}},
        {L"ab\U00020000cd", 2, {3, 2}},
        // No width at all would cut nothing for ever: taken as one character.
        {L"中中", 0, {1, 1}},
        {L"abc", -5, {2, 1}},
        {L"", 3, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " length " << std::wcslen(c.text));
        MsgColorLines lines;
        lines.pushLine(c.text);
        lines.adjustLines(c.a);
        EXPECT_EQ(pieceLengths(lines), c.pieces);
        int32_t at = 0;
        for (const ColorLinePiece& p : lines.pieces()) {
            EXPECT_EQ(p.text, lines.lines()[0].text.c_str() + at) << "pieces follow each other in the text";
            at += p.length;
        }
    }
}

TEST(MsgColorLines, ASpanCutByThePieceEndGoesOnInTheNextPiece) {
    // Characters 0 to 8 fill the first piece at a = 5 (eight letters and one wide
    // character); the red span covers 5 to 12.
    constexpr uint32_t kRed = 0x002222E6;
    MsgColorLines lines;
    lines.pushLine(L"abcde");
    lines.addColorText(L"fgh中ijkl", kRed);
    ASSERT_EQ(lines.lines()[0].spans.size(), 1u);
    EXPECT_TRUE(lines.lines()[0].spans[0] == (ColorSpan{5, 8, kRed}));
    lines.adjustLines(5);
    ASSERT_EQ(pieceLengths(lines), (std::vector<int32_t>{9, 4}));
    ASSERT_EQ(lines.pieces()[0].spans.size(), 1u);
    ASSERT_EQ(lines.pieces()[1].spans.size(), 1u);
    EXPECT_TRUE(lines.pieces()[0].spans[0] == (ColorSpan{5, 4, kRed}));
    EXPECT_TRUE(lines.pieces()[1].spans[0] == (ColorSpan{0, 4, kRed}));
    EXPECT_TRUE(lines.lines()[0].spans.empty()) << "the spans moved into the pieces";
}

TEST(MsgColorLines, ALongLineBecomesWholePiecesWithItsSpans) {
    // 10,000 characters, every fourth one coloured, at 20 a piece.
    MsgColorLines lines;
    for (int i = 0; i < 2500; ++i) {
        lines.addColorText(L"中中中", 0);
        lines.addColorText(L"买", 0x0000FF);
    }
    ASSERT_EQ(lines.lines()[0].text.size(), 10000u);
    lines.adjustLines(20);
    ASSERT_EQ(lines.pieces().size(), 500u);
    size_t spans = 0;
    for (const ColorLinePiece& p : lines.pieces()) {
        EXPECT_EQ(p.length, 20);
        for (const ColorSpan& s : p.spans) {
            EXPECT_GE(s.start, 0);
            EXPECT_LE(s.start + s.length, p.length);
            spans += s.length == 3 || s.length == 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(spans, 5000u) << "every span lies whole in one piece";
}

TEST(MsgColorLines, AddingTextBuildsLinesAndSpans) {
    MsgColorLines lines;
    lines.addColorText(nullptr, 1);
    lines.addColorText(L"", 1);
    EXPECT_TRUE(lines.empty());
    lines.addColorText(L"买入", 7);  // a first line, its span at 0
    lines.addColorText(L"开仓", 9);
    lines.pushLine(L"第二行");
    lines.insertLine(0, L"第零行");
    lines.insertLine(99, L"末行");
    ASSERT_EQ(lines.lines().size(), 4u);
    EXPECT_EQ(lines.lines()[0].text, L"第零行");
    EXPECT_EQ(lines.lines()[1].text, L"买入开仓");
    EXPECT_EQ(lines.lines()[3].text, L"末行");
    ASSERT_EQ(lines.lines()[1].spans.size(), 2u);
    EXPECT_TRUE(lines.lines()[1].spans[1] == (ColorSpan{2, 2, 9}));

    // Moved: the source is empty; assigned: the two swap.
    MsgColorLines moved(std::move(lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(moved.lines().size(), 4u);
    MsgColorLines other;
    other.pushLine(L"x");
    other = std::move(moved);
    EXPECT_EQ(other.lines().size(), 4u);
    EXPECT_EQ(moved.lines().size(), 1u);
}

TEST(MsgColorLines, WrappingTwiceIsRecorded) {
    MsgColorLines lines;
    lines.pushLine(L"一行");
    lines.adjustLines(10);
    vxtest::AssertCounter asserts;
    lines.adjustLines(10);
    EXPECT_EQ(asserts.delta(), 1u);
}

class DrawLines : public vxtest::UIFixture {};

// The columns where a colour is drawn in a row band.
std::pair<int, int> columnsOf(cairo_surface_t* s, int top, int bottom, uint32_t rgb) {
    int first = -1, last = -1;
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        for (int y = top; y < bottom; ++y)
            if ((vxtest::pixel(s, x, y) & 0xFFFFFF) == rgb) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

TEST_F(DrawLines, RunsArePaintedInTheirColoursOneAfterTheOther) {
    VXCacheDC dc;
    ASSERT_TRUE(dc.resize(400, 80));
    dc.clear(VXColor(255, 255, 255));
    VXFont font(L"黑体", 16, 400);
    dc.selectFont(font.getFont(96));
    MsgColorLines lines;
    lines.pushLine(L"ab");
    lines.addColorText(L"cd", 0x0000FF);  // red
    lines.addColorText(L"ef", 0x00FF00);  // green
    lines.pushLine(L"xy");
    lines.adjustLines(40);
    const int lh = 20;
    const RECT after = drawLines(dc, {10, 5, 390, 5 + lh}, lh, 8, lines.pieces(), VXColor(0, 0, 0));
    EXPECT_EQ(after, (RECT{10, 5 + 2 * (lh + 8), 390, 5 + 2 * (lh + 8) + lh}));
    // Cairo's pixels are 0xAARRGGBB.
    const int ab = dc.getTextExtent(L"ab", 2).cx, abcd = dc.getTextExtent(L"abcd", 4).cx;
    const auto red = columnsOf(dc.surface(), 5, 5 + lh, 0xFF0000);
    const auto green = columnsOf(dc.surface(), 5, 5 + lh, 0x00FF00);
    ASSERT_GE(red.first, 0);
    ASSERT_GE(green.first, 0);
    EXPECT_GE(red.first, 10 + ab - 1);
    EXPECT_LE(red.second, 10 + abcd + 1);
    EXPECT_GE(green.first, 10 + abcd - 1);
    // The second line is all default colour.
    EXPECT_EQ(columnsOf(dc.surface(), 5 + lh + 8, 5 + 2 * lh + 8, 0xFF0000).first, -1);
}

TEST_F(DrawLines, ASpanPastItsPieceIsCutWithARecord) {
    VXCacheDC dc;
    ASSERT_TRUE(dc.resize(200, 30));
    std::wstring text = L"abcd";
    std::vector<ColorLinePiece> pieces{{text.c_str(), 4, {{2, 9, 0x0000FF}}}};
    vxtest::AssertCounter asserts;
    drawLines(dc, {0, 0, 200, 20}, 20, 0, pieces, VXColor(0, 0, 0));
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
