#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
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

TEST_F(StoreTest, LongNamesAreCutOnReading) {
    StoreFile(storePath())
        .addRow(2000, "cu2501", "cu2501", "一二三四五六七八九十一二三四五六七八九十一二三", 5, "2024-01-01 10:00:00");
    CodeInfoPtr info = infos().getCodeInfoByVXCode(2000, "cu2501");
    EXPECT_FALSE(info);  // no key was interned for the text yet
    info = infos().getVXCodeKey(2000, "cu2501").getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name.size(), 20u);
}

TEST_F(StoreTest, UnreadableStoreGivesEmptyRecords) {
    vxtest::writeFile(storePath(), std::string(4096, '\x5a'));  // not a database
    vxtest::AssertCounter asserts;
    CodeKey key = infos().getTradeCodeKey("rb2410");
    EXPECT_FALSE(key.getCodeInfo());
    EXPECT_FALSE(infos().getVXCodeKey(2000, "rb2410").getCodeInfo());
    EXPECT_GE(asserts.delta(), 1u);

    auto live = std::make_shared<CodeInfo>(CIS_TRADE);
    live->tradeCodeKey = key;
    link(key, live);
    infos().saveToDB();  // records the failures, changes nothing
    EXPECT_EQ(key.getCodeInfo().get(), live.get());
    EXPECT_EQ(vxtest::readFile(storePath()), std::string(4096, '\x5a'));
}

TEST_F(StoreTest, UnopenableStoreGivesEmptyRecords) {
    std::filesystem::create_directories(storePath());  // a folder where the file belongs
    vxtest::AssertCounter asserts;
    CodeKey key = infos().getTradeCodeKey("rb2410");
    EXPECT_FALSE(key.getCodeInfo());
    infos().saveToDB();
    EXPECT_FALSE(infos().createTable());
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
