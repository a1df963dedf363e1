/*
 * Drives the error popup's logic with a faked screen and no real window. A test shows records and
 * checks the caption, body, place, timer and pin. showRecord replaces what is shown, onTimer
 * answers whether the window should close, and onClose, called by the test as the window would,
 * hides it and clears the pin.
 */
#include <gtest/gtest.h>

#include "Halvane/Logs/PopError.h"

namespace {

using Rect = PopErrorLogic::Rect;

struct Screen {
    Rect work{0, 0, 1920, 1040};
    std::optional<Rect> main;
    bool exiting = false;
    std::vector<std::optional<PopErrorLogic::Point>> asked;
    // The callbacks hold a pointer to this Screen, so it must outlive the logic and stay where it
    // is. They read the fields at each call, so a test can change them after make().
    PopErrorLogic make() {
        return PopErrorLogic([this](auto p) { asked.push_back(p); return work; },
                             [this] { return main; }, [this] { return exiting; });
    }
};

// A record of a query failure (type 211): not an order or money fault.
Logs::LogMsg record(const wchar_t* source, const wchar_t* text, int32_t type = 211) {
    return Logs::LogMsg(true, type, source, 0, text);
}

}  // namespace

TEST(PopError, CaptionNamesTheAccount) {
    Screen s;
    auto pop = s.make();
    const struct {
        const wchar_t* source;
        const wchar_t* caption;
    } cases[] = {{L"", L"错误信息"}, {L"12345678", L"错误信息:账号(12345678)"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(pop.showRecord(record(c.source, L"t")));
        EXPECT_EQ(pop.caption(), c.caption);
        EXPECT_EQ(pop.body(), L"交易：查询合约: t");
    }
}

TEST(PopError, PlacedInTheBottomRightCornerAtTheWindowsScale) {
    Screen s;
    s.work = {1920, 0, 3840, 1040};
    s.main = Rect{2000, 100, 2400, 500};
    auto pop = s.make();
    pop.setScale(1.5, 1.5);
    pop.showRecord(record(L"", L"t"));
    // 570 by 270 is 380 by 180 at scale 1.5, set against the right and bottom edges of the work
    // area.
    EXPECT_EQ(pop.rect(), (Rect{3840 - 570, 1040 - 270, 3840, 1040}));
    ASSERT_EQ(s.asked.size(), 1u);
    ASSERT_TRUE(s.asked[0]);
    // The centre of the main window picks the monitor: (2000 + 2400) / 2 = 2200 and (100 + 500) /
    // 2 = 300.
    EXPECT_EQ(s.asked[0]->x, 2200);
    EXPECT_EQ(s.asked[0]->y, 300);
    // Without a visible main window: the desktop's monitor.
    s.main.reset();
    pop.showRecord(record(L"", L"t"));
    EXPECT_FALSE(s.asked[1]);
}

TEST(PopError, ClosesAfterTheLastRecordUnlessClicked) {
    Screen s;
    auto pop = s.make();
    for (const wchar_t* t : {L"1", L"2", L"3"}) pop.showRecord(record(L"", t));
    EXPECT_EQ(pop.body(), L"交易：查询合约: 3");
    EXPECT_TRUE(pop.timerRunning());
    EXPECT_EQ(pop.timerMs(), 5000u);
    EXPECT_TRUE(pop.onTimer());  // unpinned: closes itself
    pop.onClose();
    EXPECT_FALSE(pop.isShown());

    pop.showRecord(record(L"", L"a"));
    pop.onMouseDown();
    EXPECT_TRUE(pop.isPinned());
    EXPECT_FALSE(pop.timerRunning());
    // A new record replaces the text but leaves the pin in place.
    pop.showRecord(record(L"", L"b"));
    EXPECT_EQ(pop.body(), L"交易：查询合约: b");
    EXPECT_FALSE(pop.onTimer());  // pinned: stays
    pop.onClose();
    EXPECT_FALSE(pop.isPinned());
}

TEST(PopError, NothingShowsDuringShutdown) {
    Screen s;
    s.exiting = true;
    auto pop = s.make();
    EXPECT_FALSE(pop.showRecord(record(L"", L"t")));
    EXPECT_FALSE(pop.isShown());
}

// An order or money fault stays until the trader closes it; other records close
// themselves. The close clears the pin, so a later query failure times out again.
TEST(PopError, OrderAndMoneyFaultsStayUntilClosed) {
    const struct {
        int32_t type;
        bool stays;
    } cases[] = {{102, true},  {104, true},  {205, true},  {244, true},  {247, true},   {3306, true},
                 {3358, true}, {3502, true}, {5101, true}, {5202, true}, {211, false},  {237, false},
                 {1, false},   {3302, false}, {1500, false}, {105, false}, {99999, false}};
    for (const auto& c : cases) {
        // A new popup for each type, so a pin can come only from the record's type and not from a
        // click or an earlier row.
        Screen s;
        auto pop = s.make();
        ASSERT_TRUE(pop.showRecord(record(L"8001", L"t", c.type)));
        EXPECT_EQ(pop.isPinned(), c.stays) << c.type;
        EXPECT_EQ(pop.timerRunning(), !c.stays) << c.type;
        EXPECT_EQ(pop.onTimer(), !c.stays) << c.type;
        pop.onClose();
        pop.showRecord(record(L"", L"t"));
        EXPECT_TRUE(pop.timerRunning()) << c.type;
    }
}
