// What follows a login of the main quote connection: the six server files,
// the markets, the name tables and the global parameter, against the
// simulated quote server.

#include <optional>

#include "Halvane/Logs/Logs.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/ForexHoliday.h"
#include "tests/VXQuotation/Vexo/e2e/SequenceFixture.h"

using namespace quotetest;

namespace {

const char* const kServerFiles[] = {"vxtransclnt.xml", "UserMarket.xml", "PublicZEZAV.xml", "forex.ini",
                                    "HolidayX.ini"};

// One download's report.
struct FileOutcome {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> code{99};
    std::atomic<bool> updated{false};
    QuoteServer::FileCallback callback() {
        return [this](uint32_t c, const std::wstring&, bool u) {
            code = c;
            updated = u;
            ++calls;
        };
    }
};

}  // namespace

TEST_F(SequenceTest, AfterLoginTheSixFilesAreSavedWithTheServerTime) {
    addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    for (const char* name : kServerFiles) {
        ASSERT_TRUE(waitUntil([&] { return stampOf(cfgPath(name)).has_value(); })) << name;
        const FileStamp s = *stampOf(cfgPath(name));
        EXPECT_EQ(s.date, kFileDate) << name;
        EXPECT_EQ(s.time, kFileTime) << name;
    }
    // "../block/block.ini" lands in the downloaded Block folder, not in a
    // sibling "block" a case-sensitive file system would make of the name.
    ASSERT_TRUE(stampOf(blockPath("block.ini")).has_value());
    EXPECT_EQ(stampOf(blockPath("block.ini"))->time, kFileTime);
    EXPECT_FALSE(std::filesystem::exists(cfgPath("../block/block.ini")));
}

TEST_F(SequenceTest, ASecondLoginGetsCurrentAnswersAndRewritesNothing) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([&] { return stampOf(cfgPath("HolidayX.ini")).has_value(); }));
    const ino_t before = inodeOf(cfgPath("forex.ini"));
    const ino_t blockBefore = inodeOf(blockPath("block.ini"));
    const auto templates = VexoProtocolParsers::getInstance().getItems(10);

    sim.dropClients();
    ASSERT_TRUE(waitForPasses(2));
    ASSERT_TRUE(waitUntil([&] { return sim.loginCount() == 2; }));
    // The request described the local copy exactly.
    EXPECT_NE(sim.lastPayload(QFT_File).find(fmt::format("|3={}|4={}|", kFileDate, kFileTime)), std::string::npos);
    EXPECT_EQ(inodeOf(cfgPath("forex.ini")), before);
    EXPECT_EQ(inodeOf(blockPath("block.ini")), blockBefore);
    EXPECT_EQ(VexoProtocolParsers::getInstance().getItems(10), templates) << "templates reloaded without a change";
}

TEST_F(SequenceTest, TemplatesReloadWhenTheirFileChanged) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    const auto templates = VexoProtocolParsers::getInstance().getItems(10);
    serve("cfg/vxtransclnt.xml", std::string(vxsim::kQuoteTemplates) + "\n");
    vxsim::SimFileStore::setFileTime(root + "/cfg/vxtransclnt.xml", kFileDate, kFileTime + 1);
    sim.dropClients();
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_NE(VexoProtocolParsers::getInstance().getItems(10), templates);
}

TEST_F(SequenceTest, AFileTakesOneRequestPerChunk) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    const std::string folder = (dir / "big").string();
    std::filesystem::create_directories(folder);
    // The edges of the chunk size, and a file of three chunks.
    const struct {
        size_t size;
        size_t requests;
    } cases[] = {{32768, 1}, {32769, 2}, {70000, 3}};
    for (const auto& c : cases) {
        const std::string name = fmt::format("f{}.dat", c.size);
        std::string data(c.size, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
        serve("cfg/" + name, data);
        const size_t before = sim.requestCount(QFT_File);
        FileOutcome out;
        ASSERT_TRUE(server->requestFile(name, folder, out.callback()));
        ASSERT_TRUE(waitUntil([&] { return out.calls == 1; })) << c.size;
        EXPECT_EQ(out.code, 0u);
        EXPECT_TRUE(out.updated);
        EXPECT_EQ(sim.requestCount(QFT_File) - before, c.requests) << c.size;
        EXPECT_EQ(readText(folder + "/" + name), data) << c.size;
        if (c.requests > 1) {
            EXPECT_NE(sim.lastPayload(QFT_File).find("|6=32768"), std::string::npos);
            EXPECT_EQ(sim.lastPayload(QFT_File).find("|5=0|"), std::string::npos);
        }
    }
}

TEST_F(SequenceTest, ANightSessionSentPastMidnightIsStoredAsEvening) {
    addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    QuoteMarketPtr shfe;
    {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        shfe = QuoteDataMgr::getInstance().getMarket(2000);
    }
    ASSERT_TRUE(shfe);
    QuoteGroupInfoPtr group = shfe->getGroupInfo(0);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getSessions().size(), 3u);
    EXPECT_EQ(group->getSessions()[0], QuoteGroupInfo::Range(hhmmToMinutes(2100), hhmmToMinutes(2300)));
    EXPECT_EQ(group->getSessions()[1], QuoteGroupInfo::Range(hhmmToMinutes(3300), hhmmToMinutes(3415)));
    EXPECT_EQ(shfe->getCode(), "SHFE");
    EXPECT_NE(QuoteDataMgr::getInstance().getMarketsVersion().first, 0);
}

TEST_F(SequenceTest, FullThenIncrementalNameTablesUpdateTheCatalogue) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(record(2000, "rb2505"));
    ASSERT_TRUE(record(2000, "hc2505"));
    ASSERT_TRUE(record(2100, "i2505"));
    EXPECT_EQ(record(2000, "rb2505")->priceDecimals, 0);
    EXPECT_EQ(sim.lastPayload(QFT_TemplateData).find("|2="), std::string::npos) << "first pass asks for whole tables";
    // The block menu and the server blocks were rebuilt from the downloads.
    ASSERT_TRUE(waitUntil([] { return BlockMenu::getInstance().getNodes() != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return Blocks::getInstance().findBlock(Blocks::kMasterBlockId) != nullptr; }));
    // The block's own file came through the block layer's file hook; it may be
    // saved after the blocks were rebuilt.
    ASSERT_TRUE(waitUntil([&] { return stampOf(blockPath("1000.ini")).has_value(); }));
    EXPECT_EQ(stampOf(blockPath("1000.ini"))->time, kFileTime);

    sim.catalogue().changeInstruments(2000, {instrument("cu2505")}, {instrument("rb2505", 2)}, {"hc2505"});
    sim.dropClients();
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_NE(sim.lastPayload(QFT_TemplateData).find("|9=1"), std::string::npos) << "later passes ask for changes";
    ASSERT_TRUE(record(2000, "cu2505"));
    EXPECT_EQ(record(2000, "rb2505")->priceDecimals, 2);
    EXPECT_FALSE(record(2000, "hc2505") && record(2000, "hc2505")->getIsCurrent());
    EXPECT_TRUE(record(2100, "i2505")->getIsCurrent());
}

// Each pass ends by starting the push connection afresh: after a dropped
// link the new pass logs the push connection in again. (Its registrations are
// the facade's: QuotePushTest shows them sent by each push login.)
TEST_F(SequenceTest, EachPassEndsByStartingThePushConnectionAfresh) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([&] { return sim.push().loginCount() == 1 && server->getPushServer().isLogined(); }));
    sim.dropClients();
    ASSERT_TRUE(waitForPasses(2));
    ASSERT_TRUE(waitUntil([&] { return sim.push().loginCount() >= 2 && server->getPushServer().isLogined(); }));
}

TEST_F(SequenceTest, AMarketTurningToStatus2AsksForItsNameTableAgain) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    // The status reply (status 1) has arrived when the market holds it.
    ASSERT_TRUE(waitUntil([] {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        auto m = QuoteDataMgr::getInstance().getMarket(2000);
        return m && m->getFields().marketStatus[0] == 1;
    }));
    ASSERT_EQ(sim.nameTableRequests(2000), 1u);
    sim.pushMarketStatus(2000, 2);
    ASSERT_TRUE(waitUntil([&] { return sim.nameTableRequests(2000) == 2; }));
    // Once it arrived nothing is awaited; the same status again asks nothing.
    ASSERT_TRUE(waitUntil([&] { return !server->isNameTableAwaited(2000); }));
    sim.pushMarketStatus(2000, 2);
    sim.pushMarketStatus(2100, 1);
    ASSERT_TRUE(waitUntil([] {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        return QuoteDataMgr::getInstance().getMarket(2100)->getFields().marketStatus[0] == 1;
    }));
    EXPECT_EQ(sim.nameTableRequests(2000), 2u);
    EXPECT_EQ(sim.nameTableRequests(2100), 1u);
}

TEST_F(SequenceTest, AFailedSingleNameTableIsNoLongerAwaited) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    vxsim::SimFault fault;
    fault.kind = vxsim::SimFault::Error203;
    fault.frameType = QFT_TemplateData;
    fault.function = 15;
    sim.addFault(fault);
    QuoteMarketPtr market;
    {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        market = QuoteDataMgr::getInstance().getMarket(2100);
    }
    server->requestNameTable(market);
    ASSERT_TRUE(waitUntil([&] { return !server->isNameTableAwaited(2100); }));
    // Asked again, the market goes out again instead of being held back.
    server->requestNameTable(market);
    ASSERT_TRUE(waitUntil([&] { return sim.nameTableRequests(2100) == 2; }));
}

TEST_F(SequenceTest, TheGlobalParameterIsTheRateWhenForexGivesNone) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    sim.catalogue().setGlobalRate(2.5f);
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([&] { return server->getGlobalRate() != QuoteServer::kDefaultGlobalRate; }));
    EXPECT_DOUBLE_EQ(server->getGlobalRate(), 0.025);
    ASSERT_TRUE(waitUntil([] { return stampOf(cfgPath("forex.ini")).has_value(); }));
    EXPECT_DOUBLE_EQ(VXQuotation::getInstance().getRiskFreeRate(), 0.025);
}

TEST_F(SequenceTest, OneGlobalParameterRequestIsInFlightUntilItTimesOut) {
    TimingProfile::getInstance().quoteGlobalParamTimeout = std::chrono::milliseconds(100);
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([&] { return server->getGlobalRate() != QuoteServer::kDefaultGlobalRate; }));
    vxsim::SimFault withhold{vxsim::SimFault::Withhold, QFT_TemplateData};
    withhold.function = 999;
    sim.addFault(withhold);
    const size_t before = sim.requestCount(QFT_TemplateData);
    EXPECT_TRUE(server->requestGlobalParam());
    EXPECT_FALSE(server->requestGlobalParam());
    ASSERT_TRUE(waitUntil([&] { return sim.requestCount(QFT_TemplateData) == before + 1; }));
    // Without an answer it is dropped, and the next call asks again.
    ASSERT_TRUE(waitUntil([&] { return server->requestGlobalParam(); }));
    ASSERT_TRUE(waitUntil([&] { return sim.requestCount(QFT_TemplateData) == before + 2; }));
    EXPECT_DOUBLE_EQ(server->getGlobalRate(), 0.025);
}

TEST_F(SequenceTest, TheHolidayFileAlsoDatesNightOrders) {
    addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([] { return ForexHoliday::getInstance().getHolidays() != nullptr; }));
    // An order at 21:00 of Saturday 2025-10-04 belongs to the last trading
    // day before: Monday to Friday of that week are holidays 1-3 and a weekend.
    EXPECT_EQ(getOrderInsertDate("20251004", "21:00:00"), 20250930);
}

TEST_F(SequenceTest, AFailedDownloadIsLoggedAndItsReaderReadsTheOldCopy) {
    std::filesystem::remove(root + "/cfg/forex.ini");
    vxtest::writeFile(cfgPath("forex.ini"), "[FOREX]\nriskfree=3\n");
    addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([] { return ForexHoliday::getInstance().getRiskFreeRate() == 0.03; }));
    ASSERT_TRUE(waitUntil([] {
        Logs::LogFile& log = Logs::getInstance().ordinary();
        for (size_t i = 0; i < log.size(); ++i) {
            Logs::LogMsgPtr m = log.at(i);
            if (m && m->type == kLogVXQuoteFiles && m->isError && m->text == L"下载 forex.ini 失败：文件不存在")
                return true;
        }
        return false;
    }));
}

// --- bad input -----------------------------------------------------------------

// The simulator's guard against name tables that list what its market does
// not quote, under which every snapshot request went unanswered: it names
// each such instrument, and none once the market quotes them under their
// markets.
TEST_F(SequenceTest, TheSimulatorNamesListedInstrumentsItDoesNotQuote) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    EXPECT_EQ(sim.catalogue().unquoted(market),
              (std::vector<std::string>{"2000,hc2505", "2000,rb2505", "2100,i2505"}));
    market.addInstrument(2000, "rb2505", 3500, 1);
    market.addInstrument(2000, "hc2505", 3600, 1);
    EXPECT_EQ(sim.catalogue().unquoted(market), std::vector<std::string>{"2100,i2505"});
    market.addInstrument(2100, "i2505", 800, 1);
    EXPECT_TRUE(sim.catalogue().unquoted(market).empty());
}

// A name table listing an instrument its server never quotes (i2505 under
// 2100) as the terminal receives it: filed like any other, its snapshot
// request goes unanswered and is not sent again within the guard, and the
// quoted instrument asked for with it (cu2505) gets its snapshot all the same.
TEST_F(SequenceTest, AListedInstrumentTheServerNeverQuotesIsAskedForOnceAndHarmsNoOther) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    sim.catalogue().changeInstruments(2000, {instrument("cu2505")}, {}, {});
    market.addInstrument(2000, "cu2505", 70000, 1);
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(record(2100, "i2505"));
    ASSERT_TRUE(record(2000, "cu2505"));
    const CodeKey unquoted = infos().getVXCodeKey(2100, "i2505");
    const CodeKey quoted = infos().getVXCodeKey(2000, "cu2505");
    VXQuotation& quotes = VXQuotation::getInstance();
    const size_t from = sim.requestCount(QFT_TemplateData);
    auto asked = [&](const char* code) {
        size_t n = 0;
        for (const std::string& p : sim.payloadsSince(QFT_TemplateData, from))
            if (p.starts_with("1=10|") && p.find(std::string("|4=") + code) != std::string::npos) ++n;
        return n;
    };
    ASSERT_TRUE(server->requestDynData({unquoted, quoted}));
    ASSERT_TRUE(waitUntil([&] { return asked("i2505") == 1 && quotes.findQuoteData(quoted) != nullptr; }));

    ASSERT_TRUE(server->requestDynData({unquoted}));
    // A marker after it: the answered instrument, asked for until its answer
    // has cleared its own guard and the request goes out.
    ASSERT_TRUE(waitUntil([&] { return asked("cu2505") >= 2 || (server->requestDynData({quoted}) && false); }));
    EXPECT_EQ(asked("i2505"), 1u);
    EXPECT_TRUE(server->isLogined());
}

// Templates missing, empty or malformed, with none loaded before: an error
// record says the name tables cannot be read, and the sequence stops there:
// no markets request, no name-table pass counted as done, no push connection.
TEST_F(SequenceTest, WithoutUsableTemplatesTheSequenceStopsWithAnErrorRecord) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    const std::wstring error = L"行情模板 vxtransclnt.xml 缺失或无效，无法读取码表";
    auto errors = [&] {
        Logs::LogFile& log = Logs::getInstance().ordinary();
        size_t n = 0;
        for (size_t i = 0; i < log.size(); ++i) {
            Logs::LogMsgPtr m = log.at(i);
            n += m && m->type == kLogVXQuoteFiles && m->isError && m->text == error;
        }
        return n;
    };
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: the server has no such file
    } cases[] = {{"missing", std::nullopt}, {"empty", ""}, {"malformed", "<vxpackets><vxpacket"}};
    for (const Case& c : cases) {
        VexoProtocolParsers::getInstance().release();
        std::filesystem::remove(cfgPath("vxtransclnt.xml"));
        std::filesystem::remove(root + "/cfg/vxtransclnt.xml");
        if (c.text) serve("cfg/vxtransclnt.xml", *c.text);
        const size_t before = errors();
        const size_t markets = sim.requestCount(QFT_Markets);
        ASSERT_TRUE(server->start()) << c.what;
        ASSERT_TRUE(waitUntil([&] { return errors() > before; })) << c.what;
        EXPECT_EQ(sim.requestCount(QFT_Markets), markets) << c.what;
        EXPECT_EQ(server->getCompletedPassCount(), 0u) << c.what;
        EXPECT_FALSE(server->getPushServer().isRunning()) << c.what;
        server->stopAndWait();
    }
}

// A chunk carrying more than its file's size, and a file announced over the
// size cap (plain, and one of a wildcard set, whose continuation would report
// nothing): the request fails at that chunk, asks for no further chunk and
// writes nothing.
TEST_F(SequenceTest, BadFileRepliesFailTheDownloadAndWriteNothing) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    const std::string folder = (dir / "bad").string();
    std::filesystem::create_directories(folder);
    serve("cfg/data.bin", std::string(1000, 'd'));
    struct Case {
        vxsim::SimFault::Kind fault;
        const char* request;
    } cases[] = {{vxsim::SimFault::FileOverrun, "data.bin"},
                 {vxsim::SimFault::FileHugeTotal, "data.bin"},
                 {vxsim::SimFault::FileHugeTotal, "data.*"}};
    for (const Case& c : cases) {
        vxsim::SimFault fault;
        fault.kind = c.fault;
        fault.frameType = QFT_File;
        sim.addFault(fault);
        const size_t asked = sim.requestCount(QFT_File);
        FileOutcome out;
        ASSERT_TRUE(server->requestFile(c.request, folder, out.callback()));
        ASSERT_TRUE(waitUntil([&] { return out.calls == 1; })) << c.fault << " " << c.request;
        EXPECT_EQ(out.code, uint32_t(QRE_PROTOCOL)) << c.fault << " " << c.request;
        EXPECT_FALSE(out.updated) << c.fault << " " << c.request;
        EXPECT_EQ(sim.requestCount(QFT_File), asked + 1) << "asked on " << c.fault << " " << c.request;
        EXPECT_FALSE(std::filesystem::exists(folder + "/data.bin")) << c.fault << " " << c.request;
    }
}

TEST_F(SequenceTest, AWildcardAnswerNamingOtherFoldersIsRefused) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    serve("block/extra.ini", "[codes]\nc1=2000,rb2505\n");
    const std::string folder = (dir / "wild" / "Block").string();
    std::filesystem::create_directories(folder);
    vxsim::SimFault fault;
    fault.kind = vxsim::SimFault::WildcardBadNames;
    fault.frameType = QFT_File;
    sim.addFault(fault);
    FileOutcome out;
    ASSERT_TRUE(server->requestFile("../block/*.ini", folder, out.callback()));
    ASSERT_TRUE(waitUntil([&] { return out.calls == 1; }));
    EXPECT_EQ(out.code, 0u);
    EXPECT_FALSE(out.updated);
    EXPECT_EQ(readText(folder + "/extra.ini"), "[codes]\nc1=2000,rb2505\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/1000.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "wild" / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
}

TEST_F(SequenceTest, ANameTableErrorReconnectsOnceNotInALoop) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    vxsim::SimFault fault;
    fault.kind = vxsim::SimFault::Error203;
    fault.frameType = QFT_TemplateData;
    fault.function = 15;
    fault.text = u"码表错误";
    sim.addFault(fault);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(sim.loginCount(), 2u);
    EXPECT_TRUE(hasLog(L"码表错误", true));
    // The second pass succeeded; nothing starts a third connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim.loginCount(), 2u);
    EXPECT_EQ(sim.acceptedCount(), 2u);
}

TEST_F(SequenceTest, AMarketsReplyCutInsideARecordKeepsTheMarketsBeforeIt) {
    vxsim::SimQuoteServer& sim = addCatalogueServer();
    vxsim::SimFault fault;
    fault.kind = vxsim::SimFault::MarketsCut;
    fault.frameType = QFT_Markets;
    sim.addFault(fault);
    ASSERT_TRUE(startAndLogIn());
    ASSERT_TRUE(waitForPasses(1));
    std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
    EXPECT_TRUE(QuoteDataMgr::getInstance().getMarket(2000));
    EXPECT_FALSE(QuoteDataMgr::getInstance().getMarket(2100));
    // Versions of a cut reply would have the server skip what was lost.
    EXPECT_EQ(QuoteDataMgr::getInstance().getMarketsVersion(), std::make_pair(0, 0));
}
