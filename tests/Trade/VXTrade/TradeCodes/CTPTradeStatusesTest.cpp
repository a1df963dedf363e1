// Trading phases per variety and exchange: an account's table, the global
// table that follows one source account, its change notices and the
// catalogue's trading-time test.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

// Puts the variety into two fields of the report, so both carry the same text; tests vary the
// exchange, variety, phase and time.
TradeStatusReport report(const std::string& exchange, const std::string& variety, char status,
                         const std::string& enterTime = "09:00:00") {
    return {exchange, "SG01", variety, variety, enterTime, status};
}

// Creates the key if the catalogue does not have it yet, so tests may use varieties that were
// never loaded.
CodeKey key(const std::string& text) { return CodeInfos::getInstance().getOrNewTradeCodeKey(text); }

// An account's binding without a connection.
class Account : public TradeBase, public std::enable_shared_from_this<Account> {
public:
    // Marks itself as logged in, because there is no connection that would do so.
    explicit Account(const char* user) : TradeBase(nullptr, user, "pw", "") { setLogined(true); }
    // Works only for objects owned by a shared_ptr, which is why the tests create accounts with
    // make_shared.
    std::shared_ptr<TradeBase> getSelf() override { return shared_from_this(); }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
};

// Change notices as the message hub receives them from the pool.
class Notices {
public:
    struct Notice {
        std::string code;
        char oldStatus, newStatus;
        // Empty when the change did not alter whether the variety trades: '2' to '3' leaves it
        // empty, '3' to '6' gives false.
        std::optional<bool> trading;
    };
    Notices() {
        // The handler captures this and runs on another thread, hence the mutex. It is taken out
        // again in the destructor so that it cannot be called on a destroyed object.
        CompanyMsgCenter::getInstance().setTradeStatusHandler(
            [this](const std::string& code, char o, char n, std::optional<bool> trading) {
                std::lock_guard lock(m_);
                list_.push_back({code, o, n, trading});
                cv_.notify_all();
            });
    }
    ~Notices() { CompanyMsgCenter::getInstance().setTradeStatusHandler(nullptr); }
    // count is the total since construction, not the number of new notices. After a timeout the
    // list is returned as it is, so callers have to check its size.
    std::vector<Notice> waitFor(size_t count) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(5), [&] { return list_.size() >= count; });
        // Anything queued beyond the expected count would have arrived by now.
        cv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return list_.size() > count; });
        return list_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Notice> list_;
};

// Gives each test its own data directory and, through TearDown, a global table without the state
// of the test before.
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the data root is chosen, so that the choice lands in the temporary
        // directory and not in the user's own.
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
    }
    // The global table is a singleton and would otherwise carry its source account and statuses
    // into the next test.
    void TearDown() override { CTPTradeStatusesGlobal::getInstance().reset(); }
    TempDir dir;
};

TEST_F(StatusTest, ExchangeFollowsItsTradingVarieties) {
    CTPTradeStatuses table;
    table.onStatus(report("SHFE", "rb", '2'));
    auto shfe = table.findStatus(1);
    ASSERT_TRUE(shfe);
    EXPECT_TRUE(shfe->trading);
    EXPECT_EQ(shfe->status, '2');

    table.onStatus(report("SHFE", "cu", '3'));
    // rb stops after cu has started, so the latest report is not the one that decides. The
    // exchange keeps trading and shows '3', the phase of cu.
    table.onStatus(report("SHFE", "rb", '6'));
    shfe = table.findStatus(1);
    EXPECT_TRUE(shfe->trading);  // cu still trades
    EXPECT_EQ(shfe->status, '3');

    // With the last trading variety gone, the exchange takes the phase of this report, '6', and
    // its set of trading varieties is empty.
    table.onStatus(report("SHFE", "cu", '6'));
    shfe = table.findStatus(1);
    EXPECT_FALSE(shfe->trading);
    EXPECT_EQ(shfe->status, '6');
    EXPECT_TRUE(shfe->tradingVarieties.empty());
    // An exchange without a report has no entry at all, rather than one that says closed.
    EXPECT_FALSE(table.findStatus(2));
}

TEST_F(StatusTest, EnterTimeIsHoursAndMinutes) {
    CTPTradeStatuses table;
    // The stored number is hours times 100 plus minutes: "21:30:05" gives 21 * 100 + 30 = 2130,
    // with the seconds dropped. An empty or unreadable time gives 0.
    struct Case {
        const char* variety;
        const char* time;
        uint16_t stored;
    } cases[] = {{"rb", "09:00:00", 900}, {"cu", "", 0}, {"al", "21:30:05", 2130}, {"zn", "xx", 0}};
    for (const auto& c : cases) {
        table.onStatus(report("SHFE", c.variety, '2', c.time));
        auto status = table.getVarietyStatus(key(c.variety));
        ASSERT_TRUE(status) << c.variety;
        EXPECT_EQ(status->enterTime, c.stored) << c.variety;
    }
    // A default key names no variety and must find nothing.
    EXPECT_FALSE(table.getVarietyStatus(CodeKey()));
}

TEST_F(StatusTest, CombinationTradesWhenBothLegsTrade) {
    CTPTradeStatuses table;
    table.onStatus(report("DCE", "a", '2'));
    table.onStatus(report("DCE", "b", '6'));
    // Leg a is in phase '2' and leg b in '6'; one closed leg is enough to stop the combination.
    EXPECT_FALSE(table.isVarietyTradingTime(key("SP a&b")));
    // Both legs are the same trading variety, so the answer depends on the legs and not on the
    // form of the code.
    EXPECT_TRUE(table.isVarietyTradingTime(key("SP a&a")));
    table.onStatus(report("DCE", "b", '3'));
    EXPECT_TRUE(table.isVarietyTradingTime(key("SP a&b")));
    // A variety without any report counts as not trading.
    EXPECT_FALSE(table.isVarietyTradingTime(key("zz")));
}

TEST_F(StatusTest, GlobalTableFollowsTheSourceAndAnnouncesEachChangeOnce) {
    Notices notices;
    auto& global = CTPTradeStatusesGlobal::getInstance();
    auto first = std::make_shared<Account>("u1");
    auto second = std::make_shared<Account>("u2");
    global.onTradeAccLogined(first);
    global.onTradeAccLogined(second);
    // The first account to log in becomes the source, and a later login does not replace it.
    EXPECT_EQ(global.getSourceAcc(), first);

    global.onStatus(first.get(), report("SHFE", "rb", '2'));  // first report: no notice
    global.onStatus(second.get(), report("SHFE", "rb", '6'));  // not the source
    // Still '2': the report of the second account, '6', was ignored because it is not the source.
    EXPECT_EQ(global.getVarietyStatus(key("rb"))->status, '2');
    global.onStatus(first.get(), report("SHFE", "rb", '3'));
    global.onStatus(first.get(), report("SHFE", "rb", '6'));
    // Two notices for three reports from the source: '2' to '3' and '3' to '6'. The first report
    // had no old status to compare with.
    auto list = notices.waitFor(2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, "rb");
    EXPECT_EQ(list[0].oldStatus, '2');
    EXPECT_EQ(list[0].newStatus, '3');
    EXPECT_FALSE(list[0].trading.has_value());  // still trading
    EXPECT_EQ(list[1].trading, std::optional<bool>(false));

    // The second account's own table differs; it becomes the source and its statuses are copied.
    second->tradeStatuses().onStatus(report("SHFE", "rb", '2'));
    second->tradeStatuses().onStatus(report("SHFE", "cu", '2'));
    // Logging out the source makes the remaining account the source. The global table goes from
    // '6' to '2' for rb, which is a change and announced; cu had no entry before, so it is added
    // silently.
    global.onTradeAccLogouted(first.get());
    EXPECT_EQ(global.getSourceAcc(), second);
    // The notices accumulate, so 3 here means the two from before plus one new one, found at index
    // 2.
    list = notices.waitFor(3);
    ASSERT_EQ(list.size(), 3u);  // rb changed; cu is new
    EXPECT_EQ(list[2].code, "rb");
    EXPECT_EQ(list[2].trading, std::optional<bool>(true));
    EXPECT_TRUE(global.isVarietyTradingTime(key("cu")));

    // No account is left to follow, so the source becomes empty.
    global.onTradeAccLogouted(second.get());
    EXPECT_FALSE(global.getSourceAcc());
    EXPECT_TRUE(global.getVarietyStatus(key("rb")));  // the entries stay
}

// Phases in quick succession, as an exchange opens and closes: the hub gets
// every change in the order of the reports, each one's old status the new one
// before it (the triggers act on the last they hear).
TEST_F(StatusTest, NoticesReachTheHubInTheOrderOfTheReports) {
    Notices notices;
    auto& global = CTPTradeStatusesGlobal::getInstance();
    auto account = std::make_shared<Account>("u1");
    global.onTradeAccLogined(account);
    global.onStatus(account.get(), report("SHFE", "rb", '6'));  // first report: no notice
    // Starting from '6', the cycle changes the phase with every report, including the step from
    // '6' back to '2', so 300 reports must give 300 notices.
    const char cycle[] = {'2', '3', '6'};
    constexpr size_t kReports = 300;
    for (size_t i = 0; i < kReports; ++i) global.onStatus(account.get(), report("SHFE", "rb", cycle[i % 3]));
    const auto list = notices.waitFor(kReports);
    ASSERT_EQ(list.size(), kReports);
    // Matches the first report above; each notice has to start where the one before it ended, so a
    // swapped or lost notice breaks the chain.
    char before = '6';
    for (size_t i = 0; i < kReports; ++i) {
        ASSERT_EQ(list[i].oldStatus, before) << "notice " << i << " overtook another";
        ASSERT_EQ(list[i].newStatus, cycle[i % 3]) << i;
        before = list[i].newStatus;
    }
}

TEST_F(StatusTest, InstrumentTradingTimeAnswersFromTheGlobalTable) {
    auto& global = CTPTradeStatusesGlobal::getInstance();
    auto account = std::make_shared<Account>("u1");
    global.onTradeAccLogined(account);
    // The product id ties the instrument to the variety whose phase is reported below; rb2410
    // itself never gets a report.
    TradeInstrumentFields rec;
    rec.instrumentId = "rb2410";
    rec.exchangeId = "SHFE";
    rec.productId = "rb";
    rec.instrumentName = "螺纹钢2410";
    rec.productClass = '1';
    rec.positionDateType = '1';
    CodeInfo info(rec, CodeKey(), L"");
    // The account is logged in but nothing has been reported for rb yet, and a missing status
    // counts as not trading.
    EXPECT_FALSE(info.isTradingTime());
    global.onStatus(account.get(), report("SHFE", "rb", '2'));
    // The same CodeInfo object now answers differently, so it looks the phase up on each call and
    // keeps no copy of its own.
    EXPECT_TRUE(info.isTradingTime());
    global.onStatus(account.get(), report("SHFE", "rb", '6'));
    EXPECT_FALSE(info.isTradingTime());
}

}  // namespace
