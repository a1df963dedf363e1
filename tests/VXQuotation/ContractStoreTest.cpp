#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// Direct access to codes.db, as another run of the program left it.
class StoreFile {
public:
    explicit StoreFile(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        exec("CREATE TABLE IF NOT EXISTS CONTRACTS (MarketID INTEGER, VXCode TEXT, TradeCode TEXT, ExchangeId "
             "TEXT, BRCode TEXT DEFAULT '', ProductId TEXT DEFAULT NULL, ProductClass INTEGER DEFAULT 0, "
             "VarietyCode TEXT DEFAULT NULL, UnderlyingCode TEXT DEFAULT NULL, VolumeMultiple INTEGER DEFAULT 1, "
             "ExpireDate INTEGER DEFAULT 0, Name TEXT DEFAULT '', TradeName TEXT DEFAULT '', OriTradeName TEXT "
             "DEFAULT '', UseHistory INTEGER DEFAULT 0, CommodityType INTEGER DEFAULT 0, PriceRate INTEGER "
             "DEFAULT 0, StrikePrice REAL DEFAULT 0, ModDateTime INTEGER DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY "
             "(TradeCode, MarketID, VXCode, ExchangeId));");
    }
    ~StoreFile() { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    void addRow(int market, const std::string& vx, const std::string& trade, const std::string& name,
                int multiple, const char* modified) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_,
                                     "INSERT INTO CONTRACTS (MarketID, VXCode, TradeCode, ExchangeId, Name, "
                                     "VolumeMultiple, ProductId, ModDateTime) VALUES (?,?,?,'SHFE',?,?,?,?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(st, 1, market);
        sqlite3_bind_text(st, 2, vx.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, trade.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 5, multiple);
        sqlite3_bind_text(st, 6, "rb", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, modified, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // "TradeCode|VXCode|VarietyCode-or-NULL" of every row, in trade-code order.
    std::string rows() {
        std::string out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT TradeCode, VXCode, VarietyCode FROM CONTRACTS ORDER BY TradeCode, VXCode",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto col = [st](int i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL");
            };
            out += col(0) + "|" + col(1) + "|" + col(2) + ";";
        }
        sqlite3_finalize(st);
        return out;
    }

    // Each row's primary key, BRCode, name and multiple, in the primary key's order.
    std::vector<std::string> keyedRows() {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_,
                           "SELECT TradeCode, MarketID, VXCode, ExchangeId, BRCode, OriTradeName, VolumeMultiple "
                           "FROM CONTRACTS ORDER BY TradeCode, MarketID, VXCode, ExchangeId",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < 7; ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL"));
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

using StoreTest = CatalogTest;

TEST_F(StoreTest, KeysResolveLazilyToTheNewestRow) {
    {
        StoreFile file(storePath());
        file.addRow(3, "IF2406", "IF2406old", "old", 300, "2024-01-01 10:00:00");
        file.addRow(3, "IF2406", "IF2406", "股指2406", 300, "2024-06-01 10:00:00");
        file.addRow(3, "it's", "apostrophe", "quoted", 1, "2024-06-01 10:00:00");
    }
    CodeKey quote = infos().getVXCodeKey(3, "IF2406");
    CodeInfoPtr byQuote = quote.getCodeInfo();
    ASSERT_TRUE(byQuote);
    EXPECT_EQ(byQuote->name, L"股指2406");
    EXPECT_EQ(byQuote->tradeCodeKey, infos().getTradeCodeKey("IF2406"));
    EXPECT_EQ(byQuote->vxCodeKey, quote);
    EXPECT_EQ(byQuote->sources, 0u);
    EXPECT_FALSE(byQuote->getIsCurrent());
    EXPECT_EQ(byQuote->getContractMultiple(), 300);
    EXPECT_EQ(byQuote->exchangeType, ET_SHFE);

    // The trade key resolves on its own read: an equal record, a different object.
    CodeInfoPtr byTrade = infos().getCodeInfoByTradeCode("IF2406");
    ASSERT_TRUE(byTrade);
    EXPECT_NE(byTrade.get(), byQuote.get());
    EXPECT_EQ(byTrade->vxCodeKey, quote);
    EXPECT_TRUE(CodeKey::isSameCode(quote, byTrade->tradeCodeKey));

    // A code with an apostrophe is bound, not pasted, so it resolves too.
    CodeInfoPtr quoted = infos().getVXCodeKey(3, "it's").getCodeInfo();
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->name, L"quoted");
}

TEST_F(StoreTest, AMissIsRememberedUntilARecordIsLinked) {
    CodeKey key = infos().getTradeCodeKey("zz9999");
    EXPECT_FALSE(key.getCodeInfo());
    // A row appearing later is not read again: the miss is remembered.
    StoreFile(storePath()).addRow(5, "zz9999", "zz9999", "late", 1, "2024-06-01 10:00:00");
    EXPECT_FALSE(key.getCodeInfo());
    EXPECT_FALSE(key->getLinkedCodeInfo());

    auto live = std::make_shared<CodeInfo>(CIS_TRADE);
    live->tradeCodeKey = key;
    link(key, live);
    EXPECT_EQ(key.getCodeInfo().get(), live.get());
}

TEST_F(StoreTest, OnlyLiveRecordsAreSaved) {
    StoreFile(storePath()).addRow(2000, "rb2410", "rb2410", "stored", 10, "2024-01-01 10:00:00");
    CodeKey stored = infos().getTradeCodeKey("rb2410");
    ASSERT_TRUE(stored.getCodeInfo());  // sources 0: never written back

    auto live = std::make_shared<CodeInfo>(CIS_TRADE);
    live->tradeCodeKey = infos().getTradeCodeKey("ag2412");
    live->varietyKey = infos().getTradeCodeKey("ag");
    live->setOriTradeName(L"白银2412");
    live->setContractMultiple(15);
    link(live->tradeCodeKey, live);

    auto quoteOnly = std::make_shared<CodeInfo>(CIS_QUOTE);
    quoteOnly->vxCodeKey = infos().getVXCodeKey(1000, "000001");
    quoteOnly->setName(L"上证指数");
    link(quoteOnly->vxCodeKey, quoteOnly);

    infos().saveToDB();
    StoreFile file(storePath());
    EXPECT_EQ(file.rows(), "|000001|NULL;ag2412||ag;rb2410|rb2410|NULL;");

    // Saving again replaces the row of the same primary key.
    infos().saveToDB();
    EXPECT_EQ(file.rows(), "|000001|NULL;ag2412||ag;rb2410|rb2410|NULL;");
}

// A save writes the rows in the primary key's order, not the key tables':
// still one row per record, codes that share their first bytes each keep
// their own, and a record reached through its exchange code as well as its
// trade code is one row. A second save leaves the same rows.
TEST_F(StoreTest, ASaveWritesOneRowPerRecordInAnyOrder) {
    std::vector<std::string> expected;
    std::vector<int> strikes;
    for (int i = 0; i < 300; ++i) strikes.push_back((i * 7919) % 300);  // a fixed shuffle
    for (int strike : strikes) {
        auto live = std::make_shared<CodeInfo>(CIS_TRADE);
        const std::string code = "m2509-C-" + std::to_string(2000 + strike * 10);
        live->tradeCodeKey = infos().getTradeCodeKey(code);
        live->setExchangeId("DCE");
        live->setOriTradeName(to_wide(code));
        live->setContractMultiple(strike % 7 + 1);
        link(live->tradeCodeKey, live);
        expected.push_back(code + "|0||DCE||" + code + "|" + std::to_string(strike % 7 + 1));
    }
    // One quote code in three markets: three quote-only rows.
    for (int market : {3000, 1000, 2000}) {
        auto quoteOnly = std::make_shared<CodeInfo>(CIS_QUOTE);
        quoteOnly->vxCodeKey = infos().getVXCodeKey(market, "000001");
        quoteOnly->setName(L"指数");
        link(quoteOnly->vxCodeKey, quoteOnly);
        expected.push_back("|" + std::to_string(market) + "|000001||||0");
    }
    auto czce = std::make_shared<CodeInfo>(CIS_TRADE);
    czce->tradeCodeKey = infos().getTradeCodeKey("SR501");
    czce->brCodeKey = infos().getTradeCodeKey("SR2501");
    czce->setExchangeId("CZCE");
    czce->setOriTradeName(L"白糖501");
    czce->setContractMultiple(10);
    {
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(czce);
    }
    expected.push_back("SR501|0||CZCE|SR2501|白糖501|10");
    std::sort(expected.begin(), expected.end());

    auto sorted = [](std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    infos().saveToDB();
    EXPECT_EQ(sorted(StoreFile(storePath()).keyedRows()), expected);
    infos().saveToDB();
    EXPECT_EQ(sorted(StoreFile(storePath()).keyedRows()), expected);
}

TEST_F(StoreTest, LongNamesAreCutOnReading) {
    StoreFile(storePath())
        .addRow(2000, "cu2501", "cu2501", "一二三四五六七八九十一二三四五六七八九十一二三", 5, "2024-01-01 10:00:00");
    CodeInfoPtr info = infos().getCodeInfoByVXCode(2000, "cu2501");
    EXPECT_FALSE(info);  // no key was interned for the text yet
    info = infos().getVXCodeKey(2000, "cu2501").getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name.size(), 20u);
}

// The user-visible error records filed since the fixture began.
std::vector<std::wstring> errorTexts(size_t before) {
    std::vector<std::wstring> texts;
    Logs::LogFile& list = Logs::getInstance().ordinary();
    for (size_t i = 0; i + before < list.size(); ++i)
        if (list.at(i)->isError) texts.push_back(list.at(i)->text);
    return texts;
}

// A store that is not a database, or was cut short, would fail every lookup
// of this and every later run: it is moved aside and a new one is made, with
// one error record. (One case a test: each process opens its store once.)
class DamagedStoreTest : public StoreTest {
protected:
    void expectRebuiltFrom(const std::string& damaged) {
        vxtest::writeFile(storePath(), damaged);
        vxtest::writeFile(storePath() + "-journal", "stale");
        const size_t before = Logs::getInstance().ordinary().size();

        EXPECT_TRUE(infos().createTable());
        EXPECT_EQ(errorTexts(before), std::vector<std::wstring>{L"代码库已损坏，已移至 codes.db.bad 并重建"});
        EXPECT_EQ(vxtest::readFile(storePath() + ".bad"), damaged);
        EXPECT_FALSE(std::filesystem::exists(storePath() + "-journal"));

        // The new store works: a miss, then a live record saved and read back.
        CodeKey key = infos().getTradeCodeKey("rb2410");
        EXPECT_FALSE(key.getCodeInfo());
        auto live = std::make_shared<CodeInfo>(CIS_TRADE);
        live->tradeCodeKey = key;
        link(key, live);
        infos().saveToDB();
        EXPECT_EQ(StoreFile(storePath()).rows(), "rb2410||NULL;");
        EXPECT_EQ(errorTexts(before).size(), 1u);
    }
};

TEST_F(DamagedStoreTest, NotADatabase) { expectRebuiltFrom(std::string(4096, '\x5a')); }

TEST_F(DamagedStoreTest, Truncated) {
    // A real store spanning many pages, cut in half.
    const std::string path = dir.str() + "/whole.db";
    {
        StoreFile file(path);
        file.exec("BEGIN");
        for (int i = 0; i < 2000; ++i)
            file.addRow(2000, "c" + std::to_string(i), "t" + std::to_string(i), "name", 1, "2024-01-01 10:00:00");
        file.exec("COMMIT");
    }
    const std::string whole = vxtest::readFile(path);
    ASSERT_GT(whole.size(), 65536u);
    expectRebuiltFrom(whole.substr(0, whole.size() / 2));
}

// The lookup by quote key is served by an index, also on a store written
// before the index existed; the lookup by trade code by the primary key.
TEST_F(StoreTest, LookupsUseAnIndex) {
    StoreFile(storePath()).addRow(3, "IF2406", "IF2406", "股指", 300, "2024-06-01 10:00:00");
    ASSERT_TRUE(infos().createTable());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto plan = [db](const char* sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &st, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        sqlite3_finalize(st);
        return out;
    };
    const std::string byQuote =
        plan("SELECT * FROM CONTRACTS WHERE MarketID = 3 AND VXCode = 'IF2406' ORDER BY ModDateTime DESC LIMIT 1");
    EXPECT_NE(byQuote.find("USING INDEX CONTRACTS_VXCODE"), std::string::npos) << byQuote;
    const std::string byTrade =
        plan("SELECT * FROM CONTRACTS WHERE TradeCode = 'IF2406' ORDER BY ModDateTime DESC LIMIT 1");
    EXPECT_NE(byTrade.find("USING INDEX"), std::string::npos) << byTrade;
    sqlite3_close_v2(db);
}

// After a restart many stored keys resolve at once: the batch gives what one
// resolution at a time gives, and leaves resolved keys as they are.
TEST_F(StoreTest, BatchResolutionMatchesSingleResolution) {
    {
        StoreFile file(storePath());
        for (int i = 0; i < 50; ++i)
            file.addRow(2000, "q" + std::to_string(i), "t" + std::to_string(i), "n" + std::to_string(i), i + 1,
                        "2024-01-01 10:00:00");
    }
    std::vector<CodeKey> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(infos().getVXCodeKey(2000, "q" + std::to_string(i)));
    for (int i = 0; i < 60; ++i) keys.push_back(infos().getTradeCodeKey("t" + std::to_string(i)));
    auto live = std::make_shared<CodeInfo>(CIS_TRADE);
    live->tradeCodeKey = keys[60];
    link(keys[60], live);
    keys.push_back(CodeKey());

    infos().resolveCodeKeys(keys);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        CodeInfoPtr byQuote = keys[static_cast<size_t>(i)]->getLinkedCodeInfo();
        EXPECT_EQ(static_cast<bool>(byQuote), i < 50);
        if (byQuote) EXPECT_EQ(byQuote->getContractMultiple(), i + 1);
        CodeInfoPtr byTrade = keys[static_cast<size_t>(60 + i)]->getLinkedCodeInfo();
        if (i == 0) EXPECT_EQ(byTrade.get(), live.get());
        else EXPECT_EQ(static_cast<bool>(byTrade), i < 50);
    }
    // Misses are remembered as by single resolution: nothing to read again.
    EXPECT_FALSE(keys[55].getCodeInfo());
}

// A month-roll key saved as kind 2 comes back after a restart, before any
// live source: its leg 0 is resolved from the store and the key is the
// month-roll key again (each test runs in a fresh process).
TEST_F(StoreTest, MonthRollKeyComesBackAfterARestart) {
    StoreFile(storePath()).addRow(2000, "a2405", "a2405", "豆一2405", 10, "2024-01-01 10:00:00");
    const std::string json = R"({"k":[2,"!B a2405&a2409"]})";
    JDoc doc(json.data(), json.size());
    CodeKey key(doc["k"].toArr());
    ASSERT_TRUE(key);
    EXPECT_EQ(key.getType(), CKT_TRADE);
    EXPECT_EQ(key, infos().getTradeCodeKey("!B a2405&a2409"));
    CodeInfoPtr info = key.getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->exchangeId, "SHFE");
    EXPECT_EQ(info->name, L"!B a2405&a2409");

    // A month roll over a leg 0 that nothing knows keeps its text, without a record.
    const std::string unknown = R"({"k":[2,"!B zz2405&zz2409"]})";
    JDoc other(unknown.data(), unknown.size());
    const CodeKey waiting(other["k"].toArr());
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting.asTradeCodeKey()->text(), "!B zz2405&zz2409");
    EXPECT_FALSE(waiting.getCodeInfo());
}

TEST_F(StoreTest, UnopenableStoreGivesEmptyRecordsAndOneError) {
    std::filesystem::create_directories(storePath());  // a folder where the file belongs
    const size_t before = Logs::getInstance().ordinary().size();
    CodeKey key = infos().getTradeCodeKey("rb2410");
    EXPECT_FALSE(key.getCodeInfo());
    infos().saveToDB();
    EXPECT_FALSE(infos().createTable());
    EXPECT_EQ(errorTexts(before), std::vector<std::wstring>{L"打开代码库失败"});
}

TEST_F(StoreTest, SpreadListJson) {
    JDocMut empty;
    empty.create();
    ArbCodeInfo::setLastArbId(7);
    infos().save(empty);
    EXPECT_EQ(JsonText(empty).text(), R"({"ArbitrageCodes":{"ArbitrageID":8,"Codes":[]}})");

    const char* stored = R"({"cib2":[2,1.0,0],"aci5":"A-B","h":"豆粕价差","aci8":2,)"
                         R"("aci7":[{"a":"m2409","aci0":1,"aci2":48,"r":5,"aci3":49},)"
                         R"({"a":"m2501","aci0":2,"aci2":49,"r":5,"aci3":49}]})";
    JDoc doc(stored, std::strlen(stored));
    auto arb = std::make_shared<ArbCodeInfo>(3, JObj(doc.root()));
    {
        std::unique_lock lock(infos().spreadLock());
        ASSERT_TRUE(infos().addArbCodeUnsafe(arb));
    }
    JDocMut out;
    out.create();
    infos().save(out);
    EXPECT_EQ(JsonText(out).text(), std::string(R"({"ArbitrageCodes":{"ArbitrageID":9,"Codes":[)") + stored + "]}}");
}

}  // namespace
