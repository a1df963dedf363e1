// Multi-line text views: splitting at line feeds, the scroll bars that appear only when
// the text does not fit, and scrolling by part of a line.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/VXMultiTextView.h"

namespace {

class MultiTextTest : public vxtest::UIFixture {
protected:
    static std::vector<std::wstring> split(VXMultiTextView& view) {
        std::vector<std::wstring> out;
        for (const auto& line : view.lines()) out.emplace_back(line.text, line.length);
        return out;
    }
    // The line height, read back from the range of thirty lines in a short view.
    static int32_t lineHeightOf(VXMultiTextViewScroll& view) {
        // The view keeps pointers into the text: it outlives every view.
        static const std::wstring text = [] {
            std::wstring t;
            for (int i = 0; i < 30; ++i) t += L"x\n";
            return t;
        }();
        view.setRect({0, 0, 300, 60});
        view.setText(text.c_str());
        return view.vertBar().total() / 30;
    }
};

TEST_F(MultiTextTest, LinesSplitAtLineFeedsOnly) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"a\n\nb", {L"a", L"", L"b"}},
        {L"a\n", {L"a"}},  // no empty last line
        {L"a\r\nb", {L"a\r", L"b"}},
        {L"\n", {L""}},
        {L"", {}},
        {nullptr, {}},
    };
    VXMultiTextView view;
    for (const Case& c : cases) {
        view.setText(c.text);
        EXPECT_EQ(split(view), c.lines) << (c.text ? c.text : L"(null)");
    }
}

TEST_F(MultiTextTest, BarsAppearOnlyWhenTheTextDoesNotFit) {
    VXMultiTextViewScroll view;
    std::wstring tall;
    for (int i = 0; i < 30; ++i) tall += L"行 " + std::to_wstring(i) + L"\n";
    std::wstring wide(200, L'W');
    struct Case {
        const wchar_t* how;
        std::wstring text;
        RECT rect;
        bool vert, horz;
    } cases[] = {
        {L"fits", L"一\n二", {0, 0, 300, 200}, false, false},
        {L"tall only", tall, {0, 0, 300, 200}, true, false},
        {L"wide only", wide, {0, 0, 300, 200}, false, true},
        {L"both", tall + wide, {0, 0, 300, 200}, true, true},
    };
    for (const Case& c : cases) {
        view.setRect(c.rect);
        view.setText(c.text.c_str());
        EXPECT_EQ(!view.vertBar().isHidden(), c.vert) << c.how;
        EXPECT_EQ(!view.horzBar().isHidden(), c.horz) << c.how;
        const RECT text = view.getTextRect();
        EXPECT_EQ(text.right, c.vert ? 286 : 300) << c.how;
        EXPECT_EQ(text.bottom, c.horz ? 186 : 200) << c.how;
    }
}

TEST_F(MultiTextTest, HorizontalBarCanBringTheVerticalOne) {
    VXMultiTextViewScroll view;
    const int32_t h = lineHeightOf(view);
    // Five lines exactly as tall as the view, one of them too wide: the horizontal bar
    // takes 14 pixels of height, so the vertical bar must come as well.
    std::wstring text = std::wstring(200, L'W');
    for (int i = 0; i < 4; ++i) text += L"\nx";
    view.setRect({0, 0, 300, 5 * h});
    view.setText(text.c_str());
    EXPECT_FALSE(view.horzBar().isHidden());
    EXPECT_FALSE(view.vertBar().isHidden());
    EXPECT_EQ(view.vertBar().getRect().bottom, 5 * h - 14);
    EXPECT_EQ(view.horzBar().getRect().right, 286);
    EXPECT_EQ(view.vertBar().page(), 5 * h - 14);
    // One line less: everything fits in height even with the horizontal bar.
    view.setRect({0, 0, 300, 5 * h + 14});
    EXPECT_TRUE(view.vertBar().isHidden());
}

TEST_F(MultiTextTest, PartLineScrollingHidesPixelsOfTheFirstLine) {
    VXMultiTextViewScroll view;
    const int32_t lineHeight = lineHeightOf(view);
    ASSERT_GT(lineHeight, 5);
    view.setRect({0, 0, 300, 100});
    view.vertBar().setPos(lineHeight * 2 + 5);
    EXPECT_EQ(view.getFirstLine(), 2);
    EXPECT_EQ(view.getOffsetY(), 5);
    EXPECT_EQ(view.vertBar().page(), 100);
}

}  // namespace
