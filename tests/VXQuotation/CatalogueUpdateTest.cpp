/*
 * Drives the process-wide code catalogue through its update paths and checks the links, messages
 * and stored rows that result. Spread edits, leg quotes, name tables from the quote server and
 * instrument lists from the trading front go in through CodeInfos; the tests then read back what
 * the code keys resolve to, what the market lists and which messages were queued. The fixture
 * registers one market and records each codes-updated callback, so a test starts with an empty
 * message queue and can compare exact lists. The restart tests at the end work across processes: a
 * parent runs two children in order on one folder, the second reading what the first saved.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "MarketFixture.h"
#include "SpreadFixture.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"

extern char** environ;

namespace {

constexpr int32_t kMarket = 2000;

// Taking empties the queue, so each call returns just the ids posted since the previous one. Tests
// rely on this to tie a message to the edit right before it.
std::vector<uint32_t> takeMessages() {
    std::vector<uint32_t> ids;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) ids.push_back(d.id);
    return ids;
}

// The trade side's snapshot is opaque to the catalogue: any non-empty handle.
std::shared_ptr<const TradeCodeInfos> someSnapshot() {
    // The aliasing constructor shares ownership of a throwaway int while get() returns the address
    // of marker. The handle is therefore non-null and has a real use count, but no TradeCodeInfos
    // object stands behind it, so nothing may be read through it.
    static const char marker = 0;
    return std::shared_ptr<const TradeCodeInfos>(std::make_shared<int>(0),
                                                 reinterpret_cast<const TradeCodeInfos*>(&marker));
}

}  // namespace

class CatalogueUpdate : public SpreadTest {
protected:
    // The base setup comes first, then the callback, the holidays and the market. The market has
    // to be registered before a test sends a name table, because a table for an unknown market
    // links nothing. The last call throws away whatever the setup itself posted.
    void SetUp() override {
        SpreadTest::SetUp();
        CatalogueServices::update([this](CatalogueServices& s) {
            s.codesUpdated = [this](bool own) { codesUpdated.push_back(own); };
        });
        QuoteDataMgr::getInstance().updateHolidays(
            std::make_shared<HolidayInfos>(vxtest::loadHolidayFixture("CN-2025=20250101\nSHFE=CN-2025")));
        QuoteMarketFields fields;
        fields.id = kMarket;
        fields.name = L"上期所";
        fields.code = "SHFE";
        // The one group has index 0, which is the index quoteRecord() gives its rows, and a single
        // session from 09:00 to 15:00.
        QuoteDataMgr::getInstance().newUpdateMarket(fields, {vxtest::makeGroup(0, "SHFE", 100, {{900, 1500}})});
        takeMessages();
    }

    // A row of the quote server's name table.
    std::shared_ptr<CodeInfo> quoteRecord(const char* code, const wchar_t* name) {
        // The quote key is set before the code on purpose: setBRCode() derives the trade key from
        // the code and looks at the quote key's market to do so. On this market the code is taken
        // over as it stands, so "rb2410" gives the trade key "rb2410".
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->setVXCodeKey(infos().getVXCodeKey(kMarket, code));
        info->setBRCode(code);
        info->setName(name);
        info->setGroupIdx(0);
        return info;
    }
    // A removed row: its quote key only.
    CodeInfoPtr removedRecord(const char* code) {
        // The field is assigned directly and no code or name is set, so the catalogue has to find
        // the record to retire by the quote key alone.
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->vxCodeKey = infos().getVXCodeKey(kMarket, code);
        return info;
    }
    // A record of the trading front's instrument list.
    CodeInfoPtr tradeRecord(const char* code, const char* name) {
        // The variety key and variety name are left empty in the constructor call; the instrument
        // name given here is what later shows up as oriTradeName.
        TradeInstrumentFields rec;
        rec.instrumentId = code;
        rec.exchangeId = "SHFE";
        rec.instrumentName = name;
        rec.productId = "rb";
        rec.productClass = '1';
        rec.positionDateType = '1';
        rec.volumeMultiple = 10;
        rec.priceTick = 1;
        rec.expireDate = "20241015";
        return std::make_shared<CodeInfo>(rec, CodeKey(), L"");
    }
    CodeInfoPtr linked(const CodeKey& key) { return key->getLinkedCodeInfo(); }
    // The lock covers the lookup only. Callers use the returned pointer after it is released.
    QuoteMarketPtr market() {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        return QuoteDataMgr::getInstance().getMarket(kMarket);
    }
    // Returns -1 when the store cannot be opened or the query fails, so a missing file or table is
    // not mistaken for an empty one. Opening read-only keeps the check from creating the file.
    // Finalize and close run on the failure paths too: SQLite accepts null for both, and a failed
    // open can still hand back a handle that must be closed.
    int64_t storedRows() {
        sqlite3* db = nullptr;
        int64_t n = -1;
        if (sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM CONTRACTS", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db);
        return n;
    }

    // One entry per callback, in order of arrival, holding the flag it was called with.
    std::vector<bool> codesUpdated;
};

// Adding spreads posts no message, a change posts one, and a delete call posts one however many
// keys it gets. The assertion counter is cumulative from the point where it is created, so the
// later expected values include the earlier ones.
TEST_F(CatalogueUpdate, SpreadEditsPostTheirMessages) {
    setQuote("rb2410", 100, 100, 1, 101, 1);
    setQuote("hc2410", 90, 90, 1, 91, 1);
    auto a = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}}, L"甲");
    auto b = newSpread(L"A-B", {{"m2409"}, {"m2501"}}, L"乙");
    infos().addArbCodes({a, b});
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_FALSE(a->isDeleted());
    const CodeKey keyA = a->getCodeKey();
    const uint32_t idA = a->getId();

    // A change keeps code and id and moves the leg index to the new legs.
    auto c = newSpread(L"A-B", {{"rb2410"}, {"hc2410"}}, L"甲改");
    // The new record c takes over the key and id of a. Code that holds keyA thus reaches the
    // changed spread without being told of a new key.
    ASSERT_TRUE(infos().modArbCode(keyA, c));
    EXPECT_EQ(takeMessages(), std::vector<uint32_t>{kMsgSpreadCodeChanged});
    EXPECT_EQ(c->getCodeKey(), keyA);
    EXPECT_EQ(c->getId(), idA);
    EXPECT_EQ(infos().getArbCodeInfo(keyTextOf(keyA)), c);
    EXPECT_EQ(keyA->getCodeInfoBase().get(), c.get());
    EXPECT_EQ(infos().getArbCodesByLeg("hc2410"), std::vector<CodeInfos::ArbPtr>{c});
    EXPECT_TRUE(infos().getArbCodesByLeg("rb2501").empty());
    EXPECT_TRUE(infos().hasArbName(L"甲改"));
    EXPECT_FALSE(infos().hasArbName(L"甲"));
    ASSERT_TRUE(c->getCurrentQuote());  // priced with its key
    // Leg A is rb2410 at 100 and leg B is now hc2410 at 90, so A-B gives 10.
    EXPECT_DOUBLE_EQ(c->getCurrentQuote()->lastPrice, 10);

    // Unknown and empty edits change nothing and post nothing.
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(infos().modArbCode(infos().getTradeCodeKey("!A00009999"), newSpread(L"A", {{"rb2410"}})));
    // The unknown key and the null record both return false, and the two calls together record one
    // assertion.
    EXPECT_FALSE(infos().modArbCode(keyA, nullptr));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(takeMessages().empty());

    // Deleting two spreads posts once; the keys still resolve to the deleted records.
    infos().delArbCodes({keyA, b->getCodeKey()});
    // Two keys in one call still give a single message.
    EXPECT_EQ(takeMessages(), std::vector<uint32_t>{kMsgSpreadCodeChanged});
    EXPECT_TRUE(c->isDeleted());
    EXPECT_TRUE(b->isDeleted());
    EXPECT_FALSE(infos().getArbCodeInfo(keyTextOf(keyA)));
    EXPECT_TRUE(infos().getArbCodesByLeg("rb2410").empty());
    // The key is not unlinked on delete, so a holder of it gets a record marked deleted rather
    // than null, while lookup by text and by leg no longer finds it.
    EXPECT_EQ(keyA->getCodeInfoBase().get(), c.get());

    // Deleting an unknown key raises the assertion count from 1 to 2, yet the change message is
    // still posted. This differs from a refused modification, which posts nothing.
    infos().delArbCodes({infos().getTradeCodeKey("!A00009999")});
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(takeMessages(), std::vector<uint32_t>{kMsgSpreadCodeChanged});
}

// Before the new quote a is 100 - 50 = 50 and b, whose leg B is rb2410, is 100 - 90 = 10. Raising
// rb2410 to 110 must move them to 60 and 20 and leave the third spread alone, since it has no such
// leg.
TEST_F(CatalogueUpdate, ALegQuoteRecomputesTheSpreadsOfThatLeg) {
    setQuote("rb2410", 100, 100, 1, 101, 1);
    setQuote("rb2501", 50, 50, 1, 51, 1);
    setQuote("hc2410", 90, 90, 1, 91, 1);
    auto a = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}}, L"甲");
    auto b = newSpread(L"B-A", {{"hc2410"}, {"rb2410"}}, L"乙");
    auto other = newSpread(L"A-B", {{"rb2501"}, {"hc2410"}}, L"丙");
    infos().addArbCodes({a, b, other});
    const ArbQuoteDataPtr otherBefore = other->getCurrentQuote();

    // The quote service delivers rb2410 under its quote key.
    auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
    // The spreads name their legs by trade key while the quote arrives under a quote key. This
    // record carries both and so joins the two; without it the delivered key would have no way to
    // lead to the leg.
    record->tradeCodeKey = infos().getTradeCodeKey("rb2410");
    record->vxCodeKey = infos().getVXCodeKey(kMarket, "rb2410");
    {
        // The functions ending in Unsafe expect the caller to hold the key lock; adding a record
        // changes links, hence the exclusive lock.
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
    }
    setQuote("rb2410", 110, 110, 1, 111, 1);
    // A copy is delivered so that the key can be changed without touching the quote the fixture
    // keeps for the leg.
    auto delivered = std::make_shared<QuoteData>(*quotes["rb2410"]);
    delivered->codeKey = record->vxCodeKey;
    // Drops triggers from the earlier steps, so the count of two below belongs to this one
    // delivery.
    triggered.clear();
    infos().onQuoteDataUpdated(false, delivered);

    ASSERT_EQ(triggered.size(), 2u);
    EXPECT_DOUBLE_EQ(a->getCurrentQuote()->lastPrice, 60);
    EXPECT_DOUBLE_EQ(b->getCurrentQuote()->lastPrice, 20);
    // The triggers get the spreads' new quotes, in no promised order (a
    // leg's spreads are kept by address).
    for (const auto& spread : {a, b})
        EXPECT_NE(std::find(triggered.begin(), triggered.end(), spread->getCurrentQuote()), triggered.end());
    // Compares pointers, not prices: the untouched spread must keep the very same quote object,
    // which shows that it was not recomputed at all.
    EXPECT_EQ(other->getCurrentQuote(), otherBefore);

    vxtest::AssertCounter asserts;
    infos().onQuoteDataUpdated(false, nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
}

// One thread delivers leg quotes without pause while this one adds, replaces and deletes a spread
// on that leg 100 times. The prices do not matter here; the test is about records being dropped
// while the quote path may still hold them.
TEST_F(CatalogueUpdate, LegQuotesWhileSpreadsAreEditedAndDropped) {
    setQuote("rb2410", 100, 100, 1, 101, 1);
    setQuote("rb2501", 50, 50, 1, 51, 1);
    // Taken out of the map before the thread starts, so the thread does not touch the fixture's
    // quotes.
    const auto leg = quotes["rb2410"];
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread quoteThread([&] {
        while (!stop.load()) {
            infos().onQuoteDataUpdated(false, leg);
            rounds.fetch_add(1);
        }
    });
    for (int i = 0; i < 100; ++i) {
        auto spread = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}}, L"甲");
        infos().addArbCodes({spread});
        const CodeKey key = spread->getCodeKey();
        ASSERT_TRUE(infos().modArbCode(key, newSpread(L"B-A", {{"rb2410"}, {"rb2501"}}, L"乙")));
        infos().delArbCodes({key});
        spread.reset();  // the replaced record dies here, perhaps while a quote collects it
    }
    while (rounds.load() < 10) std::this_thread::yield();
    // Set only after at least ten deliveries, so the test cannot finish without the quote thread
    // having run.
    stop = true;
    quoteThread.join();
    EXPECT_TRUE(infos().getArbCodesByLeg("rb2410").empty());
}

// The lists passed after the stamp are added, modified and removed rows. The first call fills an
// empty market with added rows alone; the second uses all three lists at once.
TEST_F(CatalogueUpdate, FullThenIncrementalNameTables) {
    const CodeInfoPtr rb10 = quoteRecord("rb2410", L"螺纹2410");
    const CodeInfoPtr rb01 = quoteRecord("rb2501", L"螺纹2501");
    const CodeInfoPtr rb05 = quoteRecord("rb2505", L"螺纹2505");
    infos().updateMarketCodes(kMarket, CodeListStamp{1, 2, 3}, {rb10, rb01, rb05});
    for (const CodeInfoPtr& r : {rb10, rb01, rb05}) {
        EXPECT_EQ(linked(r->vxCodeKey), r);
        EXPECT_EQ(linked(r->tradeCodeKey), r);
        EXPECT_TRUE(r->getIsCurrent());
    }
    ASSERT_TRUE(market());
    EXPECT_EQ(market()->getCodes()->size(), 3u);
    EXPECT_EQ(market()->getCodeListStamp().value1, 1);

    // Added, modified and removed rows in one table.
    const CodeInfoPtr rb09 = quoteRecord("rb2509", L"螺纹2509");
    const auto modified = quoteRecord("rb2410", L"螺纹2410");
    // The one difference from the record already linked, whose decimals are the default 2. It
    // makes old and new distinguishable below.
    modified->priceDecimals = 1;
    infos().updateMarketCodes(kMarket, CodeListStamp{4, 5, 6}, {rb09}, {modified}, {removedRecord("rb2505")});

    const CodeInfoPtr current = linked(rb10->vxCodeKey);
    // The lookup goes through the old record's quote key, which now leads to another record. The
    // old object keeps its 2 decimals and merely stops being current, so readers holding it see
    // consistent data.
    ASSERT_TRUE(current);
    EXPECT_NE(current, rb10);  // records are replaced, never edited
    EXPECT_EQ(current->priceDecimals, 1);
    EXPECT_EQ(rb10->priceDecimals, 2);
    EXPECT_TRUE(current->getIsCurrent());
    EXPECT_FALSE(rb10->getIsCurrent());
    EXPECT_EQ(linked(rb10->tradeCodeKey), current);

    EXPECT_FALSE(rb05->getIsCurrent());
    EXPECT_EQ(linked(rb05->vxCodeKey), rb05);  // keys stay and still resolve
    EXPECT_EQ(infos().getCodeInfoByVXCode(kMarket, "rb2505"), rb05);

    const auto codes = market()->getCodes();
    // Three rows, one added and one removed: 3 + 1 - 1 = 3. The modified row keeps its key and
    // does not alter the count.
    EXPECT_EQ(codes->size(), 3u);
    EXPECT_TRUE(codes->contains(rb09->vxCodeKey));
    EXPECT_FALSE(codes->contains(rb05->vxCodeKey));
    EXPECT_EQ(market()->getCodeListStamp().value1, 4);

    // Empty entries and unknown markets are recorded and skipped.
    vxtest::AssertCounter asserts;
    // One null among the added rows and one among the removed rows give one assertion each.
    infos().updateMarketCodes(kMarket, CodeListStamp{}, {nullptr}, {}, {nullptr});
    EXPECT_EQ(asserts.delta(), 2u);
    infos().updateMarketCodes(9999, CodeListStamp{}, {quoteRecord("rb2512", L"螺纹2512")});
    EXPECT_GE(asserts.delta(), 3u);
    // The key itself is created by the lookup or exists already, but no record was linked to it.
    EXPECT_TRUE(linked(infos().getVXCodeKey(9999, "rb2512")) == nullptr);
}

// The quote side arrives first and the trade side is merged into a new third record. Both keys
// must lead to that record, and neither input object becomes the linked one.
TEST_F(CatalogueUpdate, TradeSideRecordsMergeOverTheQuoteSide) {
    const CodeInfoPtr quoteSide = quoteRecord("rb2410", L"螺纹2410");
    infos().updateMarketCodes(kMarket, CodeListStamp{}, {quoteSide});
    const CodeInfoPtr tradeSide = tradeRecord("rb2410", "螺纹钢2410");
    infos().onCTPCodesUpdated(tradingDay, someSnapshot(), {tradeSide});

    const CodeInfoPtr merged = linked(quoteSide->tradeCodeKey);
    ASSERT_TRUE(merged);
    EXPECT_NE(merged, quoteSide);
    EXPECT_NE(merged, tradeSide);
    EXPECT_EQ(linked(quoteSide->vxCodeKey), merged);
    EXPECT_EQ(merged->sources, uint32_t(CIS_QUOTE | CIS_TRADE));
    // Each side's name survives in its own field: the display name is from the name table, the
    // original trade name from the front.
    EXPECT_EQ(merged->name, L"螺纹2410");
    EXPECT_EQ(merged->oriTradeName, L"螺纹钢2410");
    EXPECT_TRUE(merged->getIsCurrent());
    EXPECT_FALSE(quoteSide->getIsCurrent());
    // A single entry proves two things: the trade list reported false, and the name table before
    // it reported nothing.
    EXPECT_EQ(codesUpdated, std::vector<bool>{false});
    EXPECT_TRUE(infos().isTradeCodesOfToday());

    // A record merged twice: the second merge only records.
    const CodeInfoPtr lone = quoteRecord("rb2501", L"螺纹2501");
    vxtest::AssertCounter asserts;
    // Held across all the calls below, which is why the link is read with the Unsafe getter
    // instead of linked().
    std::unique_lock lock(infos().keyLock());
    infos().addCodeInfoUnsafe(lone);
    EXPECT_EQ(asserts.delta(), 0u);
    infos().addCodeInfoUnsafe(lone);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(lone->tradeCodeKey->getLinkedCodeInfoUnsafe(), lone);
    infos().addCodeInfoUnsafe(nullptr);
    EXPECT_EQ(asserts.delta(), 2u);
}

// Each case sends the name table, then the two completion events in the order given by tradeFirst.
// Nothing may be stored after the first event; the second writes the rows only if the snapshot's
// day fits, so 20250530 leaves the store empty.
TEST_F(CatalogueUpdate, ContractStoreIsWrittenOnceBothSourcesArrivedOnOneTradingDay) {
    struct Case {
        const char* what;
        bool tradeFirst;
        int32_t snapshotDay;
        bool written;
    };
    const Case cases[] = {
        {"trading front first", true, 20250602, true},
        {"own server first", false, 20250602, true},
        {"snapshot of another day", true, 20250530, false},
    };
    // The table must exist before the loop, or the DELETE would have nothing to work on and
    // storedRows() would return -1 instead of 0.
    ASSERT_TRUE(infos().createTable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The catalogue is shared by the cases, so both arrival marks are cleared here. Otherwise
        // the second case would start with both sources already in and could write on its first
        // event.
        infos().setOwnCodes(false);
        infos().setTradeCodeInfos(0, nullptr);
        codesUpdated.clear();
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
            sqlite3_exec(db, "DELETE FROM CONTRACTS", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        infos().updateMarketCodes(kMarket, CodeListStamp{}, {quoteRecord("rb2410", L"螺纹2410")});
        auto trade = [&] { infos().onCTPCodesUpdated(c.snapshotDay, someSnapshot(), {tradeRecord("rb2410", "螺纹钢")}); };
        if (c.tradeFirst) trade();
        else infos().onVexoCodesUpdated();
        EXPECT_EQ(storedRows(), 0);
        if (c.tradeFirst) infos().onVexoCodesUpdated();
        else trade();
        EXPECT_EQ(storedRows() > 0, c.written);
        // Both events report, whether or not the rows were written.
        EXPECT_EQ(codesUpdated.size(), 2u);
    }
}

// ---------------------------------------------------------------------------
// A restart: each run is a child process of this test program, so the second
// starts from a fresh process state on the folders the first left (the local
// store and the catalogue are the process's, opened once).

namespace {
// Carries the shared folder from the parent to its children, and tells a child that it was started
// by the parent.
constexpr const char* kRestartDir = "VX_SPREAD_RESTART_DIR";

// The same steps as the catalogue fixture plus an account, which is needed because the restart
// files lie in the account's folder.
void useDataRoot(const std::string& dir) {
    setenv("LOCALAPPDATA", dir.c_str(), 1);
    PathConfig& paths = PathConfig::getInstance();
    ASSERT_TRUE(paths.chooseDataRoot());
    ASSERT_TRUE(paths.setDataRoot());
    ASSERT_TRUE(paths.setAccount(L"8800"));
}

// Runs one test of this program in a child on the folder; its output goes
// with this test's.
void runChild(const std::string& dir, const char* test) {
    // The child inherits the variable through environ. It is removed right after the spawn, before
    // any assertion can leave the function, so it does not linger in the parent.
    setenv(kRestartDir, dir.c_str(), 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=CatalogueRestart.") + test;
    // Needed because the filter alone does not run tests whose names start with DISABLED_.
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno, so 0 is the success value checked
    // below.
    const int spawned = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv(kRestartDir);
    ASSERT_EQ(spawned, 0) << test;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << test;
    // A child killed by a signal fails the first half, and one with failed expectations exits
    // non-zero, so crashes and failed checks both count.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test << ": " << status;
}
}  // namespace

// Makes three spreads, which get ids 1, 2 and 3, and deletes the middle one. The gap lets the
// second run check that ids are kept and not dealt out anew.
TEST(CatalogueRestart, DISABLED_FirstRun) {
    const char* dir = std::getenv(kRestartDir);
    if (!dir) GTEST_SKIP() << "run by CatalogueRestart.SpreadsKeepIdsAndKeys";
    useDataRoot(dir);
    CodeInfos& infos = CodeInfos::getInstance();
    infos.load();
    std::vector<std::shared_ptr<ArbCodeInfo>> made;
    for (const char* leg : {"rb2410", "m2409", "y2409"}) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->name = to_wide(leg);
        arb->setLegInfo(0, infos.getTradeCodeKey(leg), 1, '1', 1);
        // The scale of 2 on the second leg is a value the next run reads back. All three spreads
        // share this leg.
        arb->setLegInfo(1, infos.getTradeCodeKey("rb2501"), 1, '1', 2);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        ASSERT_TRUE(check.validate(L"A-B", 2, error, warnings));
        ASSERT_TRUE(arb->setFormula(check, 2));
        made.push_back(arb);
    }
    infos.addArbCodes(made);
    infos.delArbCodes({made[1]->getCodeKey()});
    // The shutdown order: the local store saves and closes, then "CodeInfos.json".
    LocalData::getInstance().shutdown();
    ASSERT_TRUE(infos.saveJson());
}

TEST(CatalogueRestart, DISABLED_SecondRun) {
    const char* dir = std::getenv(kRestartDir);
    if (!dir) GTEST_SKIP() << "run by CatalogueRestart.SpreadsKeepIdsAndKeys";
    // "CodeInfos.json": the next id and the registered spreads.
    useDataRoot(dir);
    const std::string json = vxtest::readFile(std::string(PathConfig::getInstance().dirAccountA()) + "/CodeInfos.json");
    // rfind() with position 0 only tests the start of the text. The saved next id is 4 because
    // three ids were handed out, the deleted one included.
    EXPECT_EQ(json.rfind(R"({"ArbitrageCodes":{"ArbitrageID":4,"Codes":[{"cib2":)", 0), 0u) << json;
    EXPECT_NE(json.find(R"("h":"rb2410")"), std::string::npos);
    EXPECT_EQ(json.find(R"("h":"m2409")"), std::string::npos);

    // A spread stored by an older version with a formula that crashed the
    // symbolic library ("G()" is one of its functions): it must not stop the
    // start, and it is reported once as an error.
    {
        // The row has to go in before load(), which reads the stored spreads. Its id of 3000 lies
        // far above the others, so it also tests the id counter.
        const std::string local = std::string(PathConfig::getInstance().dirAccountA()) + "/local.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(local.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* insert = R"sql(INSERT INTO ARBCODES (ID,JSON) VALUES (3000,'{"aci5":"a-g()","h":"bad",)sql"
                             R"sql("aci8":1,"aci7":[{"a":"rb2410","aci2":48}]}');)sql";
        ASSERT_EQ(sqlite3_exec(db, insert, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
    Logs::LogFile& logs = Logs::getInstance().ordinary();
    const size_t recordsBefore = logs.size();

    CodeInfos& infos = CodeInfos::getInstance();
    infos.load();
    ASSERT_EQ(logs.size(), recordsBefore + 1);
    EXPECT_TRUE(logs.at(0)->isError);
    // The stored formula is lower case, "a-g()"; it is found in upper case in the log and in the
    // record.
    EXPECT_NE(logs.at(0)->text.find(L"A-G()"), std::wstring::npos);
    auto spreads = infos.getArbCodes();
    // The two spreads left by the first run plus the inserted row, which comes last.
    ASSERT_EQ(spreads.size(), 3u);
    const auto bad = spreads.back();
    EXPECT_EQ(bad->getId(), 3000u);
    EXPECT_EQ(bad->getFormulaText(), L"A-G()");  // kept, so the user can mend or delete it
    infos.delArbCodes({bad->getCodeKey()});
    spreads = infos.getArbCodes();
    ASSERT_EQ(spreads.size(), 2u);
    EXPECT_EQ(spreads[0]->getId(), 1u);
    EXPECT_EQ(spreads[1]->getId(), 3u);
    EXPECT_EQ(spreads[0]->getName(), L"rb2410");
    EXPECT_EQ(spreads[1]->getName(), L"y2409");
    // The key text is "!A" and the id padded to eight digits, so id 3 is "!A00000003" as before
    // the restart.
    EXPECT_EQ(infos.getTradeCodeKey("!A00000003")->getCodeInfoBase().get(), spreads[1].get());
    EXPECT_EQ(spreads[1]->getLegScale(1), 2u);
    EXPECT_EQ(spreads[1]->getFormulaText(), L"A-B");
    EXPECT_EQ(infos.getArbCodesByLeg("rb2501").size(), 2u);

    // The counter goes on after the last id handed out.
    auto next = std::make_shared<ArbCodeInfo>();
    next->name = L"next";
    // Id 3000 has been deleted by now, yet the counter does not fall back to the 4 saved in the
    // JSON file.
    infos.addArbCodes({next});
    EXPECT_EQ(next->getId(), 3001u);  // after the highest stored id
}

// Both children work on one temporary folder that lives until the second has ended.
TEST(CatalogueRestart, SpreadsKeepIdsAndKeys) {
    vxtest::TempDir dir;
    runChild(dir.str(), "DISABLED_FirstRun");
    // A fatal assertion inside runChild() only leaves that function, so the parent must check
    // before it starts the second run on a folder that may be incomplete.
    if (HasFatalFailure()) return;
    runChild(dir.str(), "DISABLED_SecondRun");
}
