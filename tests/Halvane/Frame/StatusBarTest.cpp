// The status bar headless against fake sources and an injected clock: the
// exchange clocks before and after a login, their colours and tool tips, the
// two signal icons with their tips, and the update link with its click.

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Frame/DlgUpdate.h"
#include "Halvane/Frame/StatusBar.h"
#include "VXQuotation/MarketClock.h"
#include "tests/Halvane/Frame/PanelFixture.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

class FixedClock : public MarketClock {
public:
    explicit FixedClock(time_point t) : m_t(t) {}
    time_point now() const override { return m_t; }

private:
    time_point m_t;
};

// A local wall-clock moment of 2026-12-14.
MarketClock::time_point localAt(int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 14;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// What the bar reads, as the test sets it.
struct Fakes {
    int32_t offsets[6] = {};
    std::map<int32_t, ExchangeTradeStatusPtr> statuses;
    bool ctp = true, own = true;
    std::vector<AccountRef> logout;
    uint64_t known = 0, running = Version(1, 2, 3, 4).value;
    bool installed = false;
    int opened = 0, restarts = 0;

    StatusSources sources() {
        StatusSources s;
        s.exchangeOffset = [this](int i) { return offsets[i]; };
        s.exchangeStatus = [this](int32_t e) {
            auto it = statuses.find(e);
            return it == statuses.end() ? nullptr : it->second;
        };
        s.ctpQuoteUp = [this] { return ctp; };
        s.ownQuoteUp = [this] { return own; };
        s.logoutAccounts = [this] { return logout; };
        s.knownVersion = [this] { return known; };
        s.runningVersion = [this] { return running; };
        s.updateInstalled = [this] { return installed; };
        s.openUpdateNotice = [this](VXWnd*) { ++opened; };
        s.restart = [this] { ++restarts; };
        return s;
    }
    void status(int32_t exchange, char phase) {
        auto e = std::make_shared<ExchangeTradeStatus>();
        e->number = exchange;
        e->status = phase;
        e->trading = isTradingStatus(phase);
        statuses[exchange] = e;
    }
};

class StatusBarTest : public paneltest::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        MarketClock::set(std::make_shared<FixedClock>(localAt(9, 30, 5)));
    }
    void TearDown() override {
        PanelFixture::TearDown();
        MarketClock::set(nullptr);
    }
    StatusBar& open() { return *host<StatusBar>(new __NewLife<StatusBar>(fakes.sources()), SIZE{1000, 20}); }
    static std::vector<std::wstring> texts(const std::vector<TipLine>& lines) {
        std::vector<std::wstring> out;
        for (const TipLine& l : lines) out.push_back(l.text);
        return out;
    }
    void moveTo(POINT pt) {
        hp->injectMotion(wnd->getHWND(), pt);
        hp->dispatchPending();
    }

    Fakes fakes;
};

// Before a login every clock shows the local time, inactive; the offsets of a
// login move each exchange's clock, wrapping at midnight both ways.
TEST_F(StatusBarTest, ClocksShowTheLocalTimePlusEachExchangesOffset) {
    StatusBar& bar = open();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bar.clockText(i), L"09:30:05") << i;
        EXPECT_FALSE(bar.isClockActive(i)) << i;
    }
    struct Case {
        int h, m, s;
        int32_t offset;
        const wchar_t* shown;
    } cases[] = {
        {9, 30, 5, 2, L"09:30:07"},
        {9, 30, 5, -10, L"09:29:55"},
        {23, 59, 58, 5, L"00:00:03"},
        {0, 0, 2, -5, L"23:59:57"},
    };
    for (const Case& c : cases) {
        MarketClock::set(std::make_shared<FixedClock>(localAt(c.h, c.m, c.s)));
        fakes.offsets[3] = c.offset;
        EXPECT_EQ(bar.clockText(3), c.shown) << c.offset;
    }
    fakes.status(1, '2');
    fakes.status(2, '6');
    EXPECT_TRUE(bar.isClockActive(0)) << "SHFE in continuous trading";
    EXPECT_FALSE(bar.isClockActive(1)) << "DCE closed";
}

// Hovering a clock opens its tip with the exchange's phase; a status outside
// '0' to '7' is "未知"; a clock without a status entry opens no tip.
TEST_F(StatusBarTest, ClockTipNamesTheExchangeAndItsPhase) {
    fakes.status(1, '2');
    fakes.status(2, '9');
    StatusBar& bar = open();
    auto centre = [&](int cell) {
        const RECT r = bar.clockRect(cell);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    moveTo(centre(0));
    EXPECT_TRUE(bar.timeTip().isTipShown());
    EXPECT_EQ(bar.timeTip().text(), L"上期所：连续交易");
    moveTo(centre(1));
    EXPECT_EQ(bar.timeTip().text(), L"大商所：未知");
    moveTo(centre(2));
    EXPECT_FALSE(bar.timeTip().isTipShown()) << "no status for CZCE";
    moveTo(POINT{10, 10});
    EXPECT_FALSE(bar.timeTip().isTipShown());
    // Exchange ids beyond the table draw nothing.
    bar.timeTip().setExchange(9, '2');
    EXPECT_EQ(bar.timeTip().text(), L"");
    bar.timeTip().setExchange(7, '0');
    EXPECT_EQ(bar.timeTip().text(), L"上海证券交易所：开盘前");
}

// The trading icon is good only when no account is out; its tip names each
// account that is, disabled ones in the disabled colour.
TEST_F(StatusBarTest, TradeIconAndTipNameTheAccountsThatAreOut) {
    const AccountRef off = account("8001", L"甲");
    const AccountRef down = account("8002", L"");
    off->disable();
    StatusBar& bar = open();
    EXPECT_TRUE(bar.tradeIcon().isGood()) << "no account: good";
    EXPECT_EQ(texts(bar.tradeIcon().tip().lines()), (std::vector<std::wstring>{L"交易：正常"}));

    fakes.logout = {off, down};
    EXPECT_FALSE(bar.tradeIcon().isGood());
    const std::vector<TipLine> lines = bar.tradeIcon().tip().lines();
    EXPECT_EQ(texts(lines), (std::vector<std::wstring>{L"8001(甲)：禁用", L"8002：断开"}));
    const StatusColours c = StatusColours::fromTheme();
    EXPECT_EQ(lines[0].colour, c.disabled);
    EXPECT_EQ(lines[1].colour, c.failure);
    // Two lines: each one line height and a gap, one more gap and the frame.
    const SIZE size = bar.tradeIcon().tip().getSize(0, 0);
    EXPECT_GT(size.cy, 2 * 8);
}

// CTP up and the own quote connection down: the icon is bad and the tip says
// which; both up: good.
TEST_F(StatusBarTest, QuoteIconNeedsBothFeeds) {
    StatusBar& bar = open();
    EXPECT_TRUE(bar.quoteIcon().isGood());
    fakes.own = false;
    EXPECT_FALSE(bar.quoteIcon().isGood());
    EXPECT_EQ(texts(bar.quoteIcon().tip().lines()), (std::vector<std::wstring>{L"CTP行情：正常", L"Tarnell行情：断开"}));
    fakes.own = true;
    fakes.ctp = false;
    EXPECT_FALSE(bar.quoteIcon().isGood());
    EXPECT_EQ(texts(bar.quoteIcon().tip().lines()), (std::vector<std::wstring>{L"CTP行情：断开", L"Tarnell行情：正常"}));
}

// The link stays hidden while the known version is not newer (0 included);
// 1043 with a newer one lights "发现新版本", and a click opens the notice; an
// installed update asks about the restart instead.
TEST_F(StatusBarTest, UpdateLinkFollowsTheKnownVersion) {
    fakes.known = fakes.running;
    StatusBar& bar = open();
    EXPECT_TRUE(bar.link().isHidden());
    fakes.known = 0;
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgUpdateDownloaded, nullptr);
    EXPECT_TRUE(bar.link().isHidden()) << "version 0";
    fakes.known = Version(1, 2, 3, 5).value;
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgUpdateDownloaded, nullptr);
    EXPECT_FALSE(bar.link().isHidden());
    EXPECT_EQ(bar.link().text(), StatusBar::kNewVersion);
    EXPECT_GT(rectWidth(bar.link().getRect()), 0);
    EXPECT_LE(bar.link().getRect().right, bar.tradeIcon().getRect().left - 8);
    bar.onButtonClicked(&bar.link());
    EXPECT_EQ(fakes.opened, 1);

    fakes.installed = true;
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgUpdateDownloaded, nullptr);
    EXPECT_EQ(bar.link().text(), StatusBar::kInstalled);
    vxtest::answerNextBox(*hp, L"是");
    bar.onButtonClicked(&bar.link());
    EXPECT_EQ(fakes.restarts, 1);
    EXPECT_EQ(fakes.opened, 1);
}

// The program's own opener runs the update notice modally over the bar's window.
TEST_F(StatusBarTest, ProgramOpenerShowsTheUpdateNotice) {
    StatusSources program = StatusSources::program();
    fakes.known = Version(1, 2, 3, 5).value;
    StatusBar& bar = open();
    bool sawNotice = false;
    app->uiThread().post([&] {
        VXWnd* top = vxtest::topWnd(*hp);
        sawNotice = top && dynamic_cast<DlgUpdate*>(top->getRoot()) != nullptr;
        if (top && top != wnd.get()) top->closeWnd(DlgResult::Dismiss);
    });
    program.openUpdateNotice(bar.getWnd());
    EXPECT_TRUE(sawNotice);
}

// 1043 may come before the bar has a window: the link is set and laid out later.
TEST_F(StatusBarTest, NewVersionBeforeAnyWindowIsKept) {
    fakes.known = Version(1, 2, 3, 5).value;
    StatusBar bar(fakes.sources());
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgUpdateDownloaded, nullptr);
    EXPECT_FALSE(bar.link().isHidden());
}

}  // namespace
