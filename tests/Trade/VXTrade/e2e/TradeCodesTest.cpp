// The trade front's instrument list downloaded through a logged-in account
// against the simulated broker: the catalogue, "database.db", the update
// notices, once per trading day, failures and the watchdog.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "e2e/CodesAccount.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "TradeCodes/TradeCodeRecords.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimInstruments.h"

using namespace vxtest;

namespace {

// The fixture shortens the download's times, points the receiver at a temporary folder and keeps
// one CodesAccount for the test. loginAndLoad logs that account in and announces it to the global
// status table. The outcome is then read from three sides: the CodeInfos catalogue, the contract
// table through rows(), and the requests counted at the simulated front. The receiver, the status
// table and the timing profile are singletons, so front answers and times have to be set before
// the login, and TearDown empties the receiver and the status table again.
class TradeCodesFixture : public TradeBaseFixture {
protected:
    // Also a yardstick: the retry test takes half of it, 200 ms, as the least gap between two
    // attempts.
    static constexpr ms kCodesWatchdog{400};

    void SetUp() override {
        // The base goes first, so that the times and the data folder set below are the last word
        // before the test body runs.
        TradeBaseFixture::SetUp();
        auto& t = TimingProfile::getInstance();
        t.tradeCodesWatchdog = kCodesWatchdog;
        t.tradeCodesSilence = ms(300);
        // Kept short for the test that holds the database locked during a whole download.
        t.tradeCodesBusyTimeout = ms(50);
        TradeCodesReceiver::getInstance().setDataFolder(folder.str());
        makeAccount();
        codesAccount = std::make_shared<CodesAccount>("u1", "secret", "模拟");
        // Two names for one object: the general login and request helpers go through account, the
        // download counters and the statuses through codesAccount.
        account = codesAccount;
    }
    void TearDown() override {
        // The receiver and the status table were handed this account during the test, start() even
        // as a raw pointer, so they are emptied before the references to it are dropped.
        TradeCodesReceiver::getInstance().clear();
        CTPTradeStatusesGlobal::getInstance().reset();
        codesAccount.reset();
        TradeBaseFixture::TearDown();
    }

    // Logs in and announces the login, which starts the download.
    bool loginAndLoad(int downloads = 1) {
        // The argument is a running total, not the number of downloads to add: the counters live
        // in the account and survive a stop, so the login of a second day passes 2 and waits for
        // the second "logined" and the second list.
        account->login();
        if (!account->waitFor("logined", downloads)) return false;
        CTPTradeStatusesGlobal::getInstance().onTradeAccLogined(codesAccount);
        return eventually([&] { return codesAccount->received >= downloads; });
    }

    // Has to name the same file as the receiver's databasePath(): the database tests write through
    // that path and read back through this one.
    std::string dbPath() const { return folder.str() + "/ams-data/database.db"; }

    // Rows of the contract table as "exchange|contract|product|name|class|multiple".
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        // A read-only open does not create the file, so a missing database gives an empty list,
        // just like an empty table. The handle is closed below in either case, as SQLite asks even
        // after a failed open.
        if (sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT ExchangeId,ContractId,ProductId,ProductName,ProductClass,VolumeMultiple "
                               "FROM zidaz_contract ORDER BY ContractId",
                               -1, &stmt, nullptr);
            // If the table is missing, the prepare leaves stmt null: the loop is skipped and
            // finalizing null does nothing.
            while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < 6; ++i) {
                    const unsigned char* t = sqlite3_column_text(stmt, i);
                    // A NULL column becomes an empty text, so each row keeps its six places and
                    // two bars in a row mean an empty value.
                    row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
                }
                out.push_back(row);
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    }

    static bool posted(uint32_t id) {
        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending())
            if (d.id == id) return true;
        return false;
    }

    TempDir folder;
    std::shared_ptr<CodesAccount> codesAccount;
};

TEST_F(TradeCodesFixture, FrontListsReachTheCatalogueAndTheContractTable) {
    // Taken from the simulator's own list, so the expected counts follow when instruments are
    // added there.
    const size_t listed = simctp::simInstruments(0).size();
    ASSERT_TRUE(loginAndLoad());
    // The day is the front's trading day text read as one number: "20240613" in the once-per-day
    // test comes back as 20240613.
    EXPECT_EQ(TradeCodesReceiver::getInstance().getLoadedDay(), 20240612);
    EXPECT_FALSE(TradeCodesReceiver::getInstance().isLoading());

    auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    ASSERT_TRUE(codes);
    EXPECT_EQ(CodeInfos::getInstance().getTradeCodesDay(), 20240612);
    EXPECT_EQ(codes->codeCount(), listed);
    EXPECT_EQ(codes->exchanges().size(), simctp::simExchanges().size());
    auto spread = codes->getCodeInfoByCode("SP m2409&m2501");
    ASSERT_TRUE(spread);
    EXPECT_TRUE(spread->commodityType & CT_COMBINATION);
    EXPECT_TRUE(codes->varietys().getVarietyByCode("~sp"));
    auto option = codes->varietys().getProduct("m_o");
    ASSERT_TRUE(option);
    EXPECT_EQ(option->getUnderlyingVariety(), codes->varietys().getProduct("m"));
    // The catalogue answers trade codes from the download.
    EXPECT_TRUE(CodeInfos::getInstance().getCodeInfoByTradeCode("rb2410"));
    EXPECT_EQ(CatalogueServices::getTradeExchangeName("DCE"), L"大连商品交易所");

    auto table = rows();
    ASSERT_EQ(table.size(), listed);
    // The contract is stored in capitals while the product keeps its case. The class is stored as
    // the number of its character: '1' is 49, and the '3' of the spread below is 51.
    EXPECT_NE(std::find(table.begin(), table.end(), "SHFE|RB2410|rb|螺纹钢|49|10"), table.end());
    EXPECT_NE(std::find(table.begin(), table.end(), "DCE|SP M2409&M2501|SP||51|10"), table.end());
    for (const auto& row : table) {
        // Cuts out the second column: in "SHFE|RB2410|rb|..." from is 5, the next bar is at 11,
        // and the 6 characters between are "RB2410". The product column is left out of the check
        // because it may hold small letters.
        const size_t from = row.find('|') + 1;
        const std::string contract = row.substr(from, row.find('|', from) - from);
        EXPECT_EQ(contract.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << row;
    }
    EXPECT_TRUE(posted(kMsgDebugRecord));
    EXPECT_EQ(Logs::getInstance().ordinary().at(0)->text, L"Trade Codes Updated " + std::to_wstring(listed));
}

TEST_F(TradeCodesFixture, DalianCombinationProductsAreCutAndClassFiveIsSkipped) {
    // The second, third and fourth rows each change one condition of the first: a product without
    // '&', another exchange, another class. Only the first is cut, from "abc1234F&5678" to "abc&",
    // so all three conditions are needed together.
    struct Case {
        const char* code;
        const char* exchange;
        const char* product;
        char productClass;
        const char* stored;  // product code in the catalogue; null: not in the catalogue
    } cases[] = {
        {"SPD m2409&m2501", "DCE", "abc1234F&5678", '3', "abc&"},
        {"SPX m2409&m2501", "DCE", "SPX", '3', "SPX"},
        {"SPC SR409&SR501", "CZCE", "abc1234F&5678", '3', "abc1234F&5678"},
        {"m2409", "DCE", "abc1234F&5678", '1', "abc1234F&5678"},
        {"efp2409", "DCE", "efp", '5', nullptr},  // the last answer: completion still runs
    };
    std::vector<std::string> records;
    for (const auto& c : cases) {
        // Starts from a real simulated instrument, so the fields not set here hold usable values.
        CTP_677::CThostFtdcInstrumentField rec = simctp::simInstruments(0)[0];
        setField(rec.InstrumentID, c.code);
        setField(rec.ExchangeID, c.exchange);
        setField(rec.ProductID, c.product);
        rec.ProductClass = c.productClass;
        rec.PositionDateType = '2';
        // The length is given explicitly because the record is full of zero bytes; built as a C
        // string it would end at the first one.
        records.emplace_back(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    // Set before the login, since the announcement starts the download straight away.
    front.answer("ReqQryInstrument", "OnRspQryInstrument", records);
    ASSERT_TRUE(loginAndLoad());
    auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->codeCount(), 4u);
    for (const auto& c : cases) {
        auto info = codes->getCodeInfoByCode(c.code);
        if (!c.stored) {
            EXPECT_FALSE(info) << c.code;
            continue;
        }
        ASSERT_TRUE(info) << c.code;
        EXPECT_EQ(info->productKey.asTradeCodeKey()->text(), c.stored) << c.code;
    }
}

TEST_F(TradeCodesFixture, OneDownloadPerTradingDay) {
    ASSERT_TRUE(loginAndLoad());
    TradeCodesReceiver::getInstance().start(codesAccount.get());  // same trading day
    // A query that must not come cannot be waited for, so a wrongly sent one gets 100 ms to reach
    // the front before the count is taken.
    std::this_thread::sleep_for(ms(100));
    EXPECT_EQ(countOf("ReqQryExchange"), 1u);

    // The session is ended and its logout announced before the front's day moves on, so it is the
    // next login that brings the new day.
    codesAccount->stop();
    CTPTradeStatusesGlobal::getInstance().onTradeAccLogouted(codesAccount.get());
    front.setTradingDay("20240613");
    ASSERT_TRUE(loginAndLoad(2));
    EXPECT_EQ(countOf("ReqQryExchange"), 2u);
    EXPECT_EQ(TradeCodesReceiver::getInstance().getLoadedDay(), 20240613);
}

// Under load the last record's handling (the list stored and published) can
// outlast the request time-out: the front has answered all the same, so the
// list is not asked for again.
TEST_F(TradeCodesFixture, AListWhoseHandlingOutlastsTheRequestTimeoutIsAskedOnce) {
    // The hold of 2500 ms below outlasts this time-out by 1500 ms, so a timer still running during
    // the handling would fire well within it.
    TimingProfile::getInstance().tradeRequestTimeout = ms(1000);
    codesAccount->holdMs = 2500;
    RecordCapture records;
    ASSERT_TRUE(loginAndLoad());
    // The front answers in order: once a later query is answered, a re-sent
    // list query would have reached it.
    account->addRequest<trade_requests::QryTradingAccount>();
    // Both halves are needed: the count shows that the query reached the front, the empty slot
    // that its answer has been dealt with.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") >= 1 && !account->getCurrentRequest(0); }));
    EXPECT_EQ(countOf("ReqQryInstrument"), 1u);
    EXPECT_EQ(records.count("[CTP Trade] req timeout 211"), 0);
}

TEST_F(TradeCodesFixture, AnErrorInTheListIsRetriedByTheWatchdogNotAtOnce) {
    CTP_677::CThostFtdcInstrumentField rec = simctp::simInstruments(0)[0];
    std::string bytes(reinterpret_cast<const char*>(&rec), sizeof rec);
    front.answer("ReqQryInstrument", "OnRspQryInstrument", {bytes, bytes}, 16, "合约查询失败");
    // The wait spans both attempts: the failed list does not count as received, so this returns
    // only after the repeated download.
    ASSERT_TRUE(loginAndLoad());
    std::vector<Clock::time_point> exchangeQueries;
    // An attempt opens with the exchange query, so the gap between the first two of these is the
    // gap between the attempts.
    for (const auto& send : codesAccount->sends())
        if (send.kind == 210) exchangeQueries.push_back(send.at);
    ASSERT_GE(exchangeQueries.size(), 2u);
    // The second attempt waited for the watchdog instead of following the error at once.
    EXPECT_GE(exchangeQueries[1] - exchangeQueries[0], kCodesWatchdog / 2);
    bool logged = false;
    // The scan does not stop at a match, so with several equal texts the last one decides whether
    // it was logged as an error.
    for (size_t i = 0; i < Logs::getInstance().ordinary().size(); ++i)
        if (auto r = Logs::getInstance().ordinary().at(i); r && r->text == L"[错误号16]合约查询失败") logged = r->isError;
    EXPECT_TRUE(logged);
}

TEST_F(TradeCodesFixture, SilentDownloadIsRestartedByTheWatchdog) {
    front.ignore("ReqQryProduct", -1);
    // The login steps are spelled out because loginAndLoad waits for a received list, which cannot
    // come while the product query stays unanswered.
    account->login();
    ASSERT_TRUE(account->waitFor("logined"));
    CTPTradeStatusesGlobal::getInstance().onTradeAccLogined(codesAccount);
    // One attempt asks for the exchanges once, so a second query means a restart.
    EXPECT_TRUE(eventually([&] { return countOf("ReqQryExchange") >= 2; }));
    EXPECT_EQ(codesAccount->received, 0);
}

TEST_F(TradeCodesFixture, LockedDatabaseKeepsItsRowsAndTheCatalogueIsStillUpdated) {
    sqlite3* db = nullptr;
    // SQLite creates the file but not a missing folder, so the folder must exist by the time
    // databasePath() has returned.
    ASSERT_EQ(sqlite3_open_v2((TradeCodesReceiver::getInstance().databasePath()).c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The table and the old row are committed on their own; the transaction opened last stays open
    // after the call and keeps other connections out until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE zidaz_contract (ExchangeId,ContractId,ProductId,ProductName,ProductClass,"
                           "VolumeMultiple); INSERT INTO zidaz_contract VALUES ('X','OLD','o','',49,1);"
                           "BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    AssertCounter asserts;
    ASSERT_TRUE(loginAndLoad());
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_TRUE(CodeInfos::getInstance().getTradeCodeInfos());
    // The lock has to go before rows() opens its own connection, or the read would fail and look
    // like an empty table.
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Exactly the old row: the failed store neither deleted it nor added to it.
    EXPECT_EQ(rows(), std::vector<std::string>{"X|OLD|o||49|1"});
}

TEST_F(TradeCodesFixture, ARowThatFailsDoesNotUndoTheOthers) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(TradeCodesReceiver::getInstance().databasePath().c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // RAISE(ABORT) takes back only the refused insert and leaves a surrounding transaction open,
    // so the other rows can still be stored. The trigger names the contract in capitals, as it is
    // stored.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE zidaz_contract (ExchangeId,ContractId,ProductId,ProductName,ProductClass,"
                           "VolumeMultiple); CREATE TRIGGER refuse BEFORE INSERT ON zidaz_contract "
                           "WHEN NEW.ContractId = 'RB2410' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(loginAndLoad());
    auto table = rows();
    // One row short also shows that the existing table was kept: dropping it would have removed
    // the trigger, and RB2410 would be there.
    EXPECT_EQ(table.size(), simctp::simInstruments(0).size() - 1);
    for (const auto& row : table) EXPECT_EQ(row.find("RB2410"), std::string::npos);
}

TEST_F(TradeCodesFixture, StatusPushesReachTheAccountAndTheGlobalTable) {
    ASSERT_TRUE(loginAndLoad());
    // An account feeds the global table once its statuses are loaded: the
    // trading-parameters answer of its start-up chain, which this binding-level
    // login leaves out.
    ASSERT_TRUE(codesAccount->addRequest<trade_requests::QryBrokerTradingParams>());
    ASSERT_TRUE(eventually([&] { return codesAccount->areStatusesLoaded(); }));
    front.pushInstrumentStatus("SHFE", "rb", '2');
    ASSERT_TRUE(eventually([&] { return codesAccount->tradeStatuses().getVarietyStatus(
                                            CodeInfos::getInstance().getOrNewTradeCodeKey("rb")) != nullptr; }));
    // Polled separately, because a status in the account's table does not show that the global one
    // has it yet.
    ASSERT_TRUE(eventually([] { return CTPTradeStatusesGlobal::getInstance().findStatus(1) != nullptr; }));
    EXPECT_TRUE(CodeInfos::getInstance().getCodeInfoByTradeCode("rb2410")->isTradingTime());
    // No status was pushed for cu, and without one the contract does not count as trading.
    EXPECT_FALSE(CodeInfos::getInstance().getCodeInfoByTradeCode("cu2409")->isTradingTime());
}

}  // namespace
