// Time and date edits: how the fields show a value, restart on typing, correct their
// range on focus loss, move the focus between each other, and how the row layout
// places views.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/VXEditTime.h"

namespace {

// Checks the time and date edits by calling their handlers directly, so typed characters and
// button clicks act at once without passing through the message queue. A value set as one number
// is split over separate fields, which take characters on their own and hand the focus to each
// other. Range correction happens when a field loses the focus, so several tests first give it the
// focus and then move it away. The plain edit serves as the outside place for the focus to go. The
// last test covers row layout alone.
class EditTimeTest : public vxtest::UIFixture {
protected:
    EditTimeTest() : wnd(L"times", 0u, &root) {
        time = root.addNewChild<VXEditTime>(&root);
        other = root.addNewChild<VXEdit>(&root, nullptr);
        wnd.show(nullptr, RECT{0, 0, 400, 200}, 0);
        root.setRect({0, 0, 400, 200});
        time->setRect({10, 10, 10 + time->getSize(0, 26).cx, 36});
        other->setRect({10, 90, 210, 118});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    static void type(VXEdit* e, const std::wstring& text) {
        for (wchar_t ch : text) e->onKeyboard(WndMsg::Char, static_cast<uint32_t>(ch), nullptr);
    }
    std::vector<std::wstring> fields() { return {time->hour.getText(), time->minute.getText(), time->second.getText()}; }

    // root is declared before wnd, which receives its address, and therefore outlives it on
    // destruction.
    VXUIBase root;
    VXWnd wnd;
    VXEditTime* time = nullptr;
    VXEdit* other = nullptr;
};

TEST_F(EditTimeTest, SetTimeShowsTwoDigitFieldsAndANightHourIsCorrectedOnFocusLoss) {
    // The number reads as hours, minutes and seconds in pairs of decimal digits: 93000 is 9, 30
    // and 0, each padded to two digits.
    time->setTime(93000);
    EXPECT_EQ(fields(), (std::vector<std::wstring>{L"09", L"30", L"00"}));
    time->setTime(253000);
    EXPECT_EQ(time->hour.getText(), L"25");
    // The hour must hold the focus before it can lose it; 25 stays visible until then and drops to
    // 23, the last valid hour.
    ASSERT_TRUE(time->hour.setFocus());
    ASSERT_TRUE(other->setFocus());
    EXPECT_EQ(time->hour.getText(), L"23");
}

TEST_F(EditTimeTest, TypingRestartsAFieldPastItsMaximumAndDropsLeadingZeros) {
    // A digit is appended if the result fits the field. "05" plus 3 makes 53, too much for an
    // hour, so the hour restarts at 3; a minute accepts 53 and loses its leading zero.
    struct {
        VXEditField* field;
        std::wstring start, typed, shown;
    } cases[] = {{&time->hour, L"", L"00", L"0"},
                 {&time->hour, L"05", L"3", L"3"},
                 {&time->minute, L"05", L"3", L"53"},
                 {&time->second, L"", L"7", L"7"}};
    for (auto& c : cases) {
        c.field->setText(c.start);
        type(c.field, c.typed);
        EXPECT_EQ(c.field->getText(), c.shown) << c.start.size() << " + " << c.typed.size();
    }
}

TEST_F(EditTimeTest, IncrementWithoutFocusStepsTheHour) {
    time->setTime(93000);
    // With no field focused the hour is stepped and takes the focus. Once the minute has it, the
    // same handler steps the minute, from 30 to 29.
    time->onButtonClicked(&time->incButton());
    EXPECT_EQ(fields(), (std::vector<std::wstring>{L"10", L"30", L"00"}));
    EXPECT_TRUE(time->hour.isFocus());
    time->minute.setFocus();
    time->onButtonClicked(&time->decButton());
    EXPECT_EQ(time->minute.getText(), L"29");
}

TEST_F(EditTimeTest, ArrowsAndColonMoveTheFocusAroundTheFields) {
    // Left and Right wrap around at the ends: Right from the seconds reaches the hour, and Left
    // from the hour reaches the seconds.
    struct {
        VXEditField* from;
        uint32_t code, key;
        VXEditField* to;
    } cases[] = {{&time->second, WndMsg::KeyDown, VK_RIGHT, &time->hour},
                 {&time->hour, WndMsg::KeyDown, VK_LEFT, &time->second},
                 {&time->minute, WndMsg::KeyDown, VK_LEFT, &time->hour},
                 {&time->hour, WndMsg::Char, L':', &time->minute}};
    for (auto& c : cases) {
        // Some rows start where the previous one left the focus, such as the second on the hour,
        // so focus is requested only when missing.
        if (!c.from->isFocus()) ASSERT_TRUE(c.from->setFocus());
        c.from->onKeyboard(c.code, c.key, nullptr);
        EXPECT_TRUE(c.to->isFocus()) << c.key;
    }
    // The colon only moves the focus and must not end up in the text.
    EXPECT_EQ(time->hour.getText().find(L':'), std::wstring::npos);
}

TEST_F(EditTimeTest, ClickOnTheOwnButtonsKeepsTheFieldFocused) {
    ASSERT_TRUE(time->minute.setFocus());
    // The field is asked whether a press on the given view may take its focus: its own buttons and
    // the surrounding time edit may not, another edit may.
    EXPECT_FALSE(time->minute.shouldKillFocus(&time->incButton(), WndMsg::LButtonDown));
    EXPECT_FALSE(time->minute.shouldKillFocus(time, WndMsg::LButtonDown));
    EXPECT_TRUE(time->minute.shouldKillFocus(other, WndMsg::LButtonDown));
}

TEST_F(EditTimeTest, DateOutsideItsRangeStaysUntilTheYearLosesTheFocus) {
    // 20190315 splits into year, month and day; unlike the time fields, the month shows no leading
    // zero.
    auto* date = root.addNewChild<VXEditDate>(&root, 20190315);
    date->setRect({10, 50, 10 + date->getSize(0, 26).cx, 76});
    EXPECT_EQ(date->year.getText(), L"2019");
    EXPECT_EQ(date->month.getText(), L"3");
    EXPECT_EQ(date->day.getText(), L"15");
    ASSERT_TRUE(date->setFocus());
    EXPECT_TRUE(date->year.isFocus());
    // The dash moves on to the month, and the year's loss of focus is what raises 2019 to 2020.
    date->year.onKeyboard(WndMsg::Char, L'-', nullptr);
    EXPECT_TRUE(date->month.isFocus());
    EXPECT_EQ(date->year.getText(), L"2020");
}

// Three views of different preferred widths: -1 gives each its own, a width gives all
// the same.
TEST_F(EditTimeTest, RowLayoutUsesPreferredWidthsOrOneWidth) {
    std::vector<VXUIBase*> views;
    std::vector<int32_t> preferred;
    for (int i = 0; i < 3; ++i) {
        auto* e = root.addNewChild<VXEditTime>(&root);
        views.push_back(e);
        // Asked with height 30, the height of the row below, so the widths are comparable.
        preferred.push_back(e->getSize(0, 30).cx);
    }
    layoutRow(views, RECT{5, 100, 900, 130}, -1, 4);
    int32_t x = 5;
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->getRect(), (RECT{x, 100, x + preferred[i], 130})) << i;
        // The next view starts after this one's width plus the gap of 4.
        x += preferred[i] + 4;
    }
    layoutRow(views, RECT{5, 100, 900, 130}, 50, 0);
    // With one width of 50 and no gap, the third view starts at 5 + 2 * 50 = 105 and ends at 155.
    EXPECT_EQ(views[2]->getRect(), (RECT{105, 100, 155, 130}));
    layoutRow({}, RECT{5, 100, 900, 130}, 50, 0);  // nothing to place
}

}  // namespace
