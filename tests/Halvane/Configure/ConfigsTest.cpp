/*
 * Checks what Configs takes from the licence, the installation files and the user files, and how
 * it reacts when one of them is missing or malformed. Most tests change one file of the fixture
 * tree, build a new Configs and compare the returned path, the log record and the resulting
 * values. The table cases share a tree, so they rewrite or restore what an earlier case changed.
 * The TradeServers list belongs to the process and outlives a Configs, which some tests rely on
 * and others must clear.
 */
#include "Halvane/Configure/Configs.h"

#include "ConfigFixture.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "VXUtility/Json/Json.h"

using namespace cfgtest;

using ConfigsLoad = ConfigTree;

TEST_F(ConfigsLoad, InstallationTreeLoadsEveryFile) {
    // Created before the load so that the password check at the end covers the records of the
    // whole loading.
    LogCapture log;
    Configs c(*m_paths);
    ASSERT_EQ(loadAll(c), L"");

    // Edition profile.
    EXPECT_EQ(c.softType, 1);  // 257: low 8 bits
    EXPECT_EQ(c.appName, L"测试终端");
    EXPECT_EQ(c.copyRight, L"(c) T");
    EXPECT_EQ(c.titleLinkName, L"报告");
    EXPECT_TRUE(c.useLocalDataPath);
    EXPECT_FALSE(c.singleMode);
    EXPECT_EQ(c.linkPort, 4464);  // 70000: low 16 bits
    EXPECT_FALSE(c.showCommission);
    EXPECT_TRUE(c.riskRatioReciprocal);
    // The pair [800] has no end and gets 65535, the largest 16-bit value. The pairs also come out
    // ordered by start, although the file lists 2000 first.
    EXPECT_EQ(c.tradeServerOnLineTimes,
              (std::vector<TradeOnLineTime>{{800, 65535}, {2000, 2700}}));
    ASSERT_TRUE(c.loginUI.isObj());
    EXPECT_STREQ(c.loginUI.getStr("RegisterURL"), "http://reg.example");
    EXPECT_EQ(c.registerName, L"");  // no "RegisterName": the link is hidden

    // Server file.
    EXPECT_STREQ(c.getVexoUser().getStr("UserName"), "u1");
    EXPECT_EQ(c.getVexoBrokerID(), 8000);
    JArr fronts(c.getCTPServerIPs());
    ASSERT_EQ(fronts.size(), 2u);
    EXPECT_STREQ(fronts[1].toStr(), "tcp://127.0.0.1:41206");

    // Trade servers with their fronts.
    TradeServers& servers = TradeServers::getInstance();
    ASSERT_EQ(servers.size(), 2u);
    TradeServerInfoPtr first = servers.at(0);
    EXPECT_EQ(first->getName(), L"模拟期货");
    EXPECT_EQ(first->getBrokerId(), "9999");
    EXPECT_EQ(first->getAppId(), "client_app");
    EXPECT_EQ(first->getDll(), L"thosttraderapi_se.so");
    EXPECT_TRUE(first->isAsset());
    ASSERT_EQ(first->getAddrs().size(), 2u);
    EXPECT_STREQ(first->getAddrs()[0]->text(), "tcp://127.0.0.1:41001");
    EXPECT_EQ(servers.at(1)->getName(), L"Second");

    // A first start: no user files, every default.
    EXPECT_TRUE(c.isRememberLogin());
    EXPECT_EQ(c.getLoginAccountCount(), 0u);
    EXPECT_FALSE(c.isAgreementAccepted());
    EXPECT_TRUE(c.isConfirmCancel());

    // Installation "Global.json" is kept for the sound player.
    EXPECT_TRUE(c.getInstallGlobal()["aus"].isArr());

    // Credentials never reach the diagnostic log.
    EXPECT_FALSE(log.has(kVexoPassword)) << log.text();
}

TEST_F(ConfigsLoad, EditionProfileKeysAreReadWithExactTypes) {
    // Wrong types fall back to the default: 1.5 is no integer, "13160" is a string and the title 7
    // is a number. Out-of-range integers differ by key: SoftType -1 gives 0, while port -2 keeps
    // its low 16 bits, 65536 - 2 = 65534.
    struct Case {
        const char* json;
        uint8_t softType;
        uint16_t port;
        const wchar_t* title;
        const wchar_t* registerName;
        // A missing key keeps the two default pairs. A key that is present replaces them, so both
        // [] and the wrongly typed 5 leave none.
        size_t onlinePairs;
    } cases[] = {
        {R"({"SoftType":-1})", 0, 13159, Configs::kDefaultTitleLinkName, L"", 2},
        {R"({"SoftType":1.5,"Vexo5LinkPort":"13160"})", 0, 13159, L"交易分析报告", L"", 2},
        {R"({"SoftType":1,"Vexo5LinkPort":-2})", 1, 65534, L"交易分析报告", L"", 2},
        {R"({"LoginUI":{"RegisterName":"注册"},"TradeServerOnLineTimes":[]})", 0, 13159,
         L"交易分析报告", L"注册", 0},
        {R"({"LoginUI":[1],"TradeServerOnLineTimes":5,"TitleLinkName":7})", 0, 13159,
         L"交易分析报告", L"", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        writeScrambled(cfg() / "License", k.json);
        Configs c(*m_paths);
        ASSERT_TRUE(c.loadLicense((cfg() / "License").c_str()));
        EXPECT_EQ(c.softType, k.softType);
        EXPECT_EQ(c.linkPort, k.port);
        EXPECT_EQ(c.titleLinkName, k.title);
        EXPECT_EQ(c.registerName, k.registerName);
        EXPECT_EQ(c.tradeServerOnLineTimes.size(), k.onlinePairs);
        // No case sets these two keys, so their defaults must survive whatever else the licence
        // holds.
        EXPECT_EQ(c.appName, Configs::kDefaultAppName);
        EXPECT_TRUE(c.showCommission);
    }
}

TEST_F(ConfigsLoad, MissingOrGarbageLicenseFailsNamingThePath) {
    // Each case rewrites or removes the whole file, so none depends on the one before it. Plain
    // JSON fails as well, since unscrambling turns it into something that does not parse.
    const fs::path path = cfg() / "License";
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    } cases[] = {
        {"missing", [](const fs::path& p) { fs::remove(p); }},
        {"garbage", [](const fs::path& p) { writeScrambled(p, "{\"SoftType\":1"); }},
        {"not scrambled", [](const fs::path& p) { writePlain(p, R"({"SoftType":1})"); }},
        {"not an object", [](const fs::path& p) { writeScrambled(p, "[1,2]"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.make(path);
        LogCapture log;
        Configs c(*m_paths);
        EXPECT_FALSE(c.loadLicense(path.c_str()));
        // The same record is expected for valid JSON whose root is an array: a licence that is no
        // object counts as not loaded.
        EXPECT_TRUE(log.has(path.string() + " load failed")) << log.text();
        // Nothing is taken over from a licence that failed.
        EXPECT_FALSE(c.loginUI.isValid());
    }
}

TEST_F(ConfigsLoad, BrokenInstallationFileStopsLoadWithItsPath) {
    const fs::path server = cfg() / "Server";
    const fs::path trade = cfg() / "TradeCfg" / "VXTrade";
    // The record tells apart how far loading got. Text that does not parse gives " load failed",
    // whereas an array root parses and fails at the lookup with " can not find VexoUser".
    struct Case {
        const char* what;
        fs::path file;
        std::string content;  // scrambled unless the file is JSON by name
        bool remove;
        std::string record;
    } cases[] = {
        {"garbage server file", server, "\x01\x02garbage", false, " load failed"},
        {"server without VexoUser", server, R"({"CTPServer":{"IPs":[]}})", false,
         " can not find VexoUser"},
        {"server root not an object", server, R"(["VexoUser"])", false, " can not find VexoUser"},
        {"garbage trade-server file", trade, "{\"Servers\":[", false, " load failed"},
        {"empty Servers", trade, R"({"Servers":[]})", false, " has no trade server"},
        {"Servers not an array", trade, R"({"Servers":{"Name":"x"}})", false,
         " has no trade server"},
        {"missing installation Global.json", cfg() / "Global.json", "", true, " load failed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Restores the complete tree, because the previous case left one of its files broken or
        // removed.
        SetUp();
        // A list from an earlier load stays when the new file has no server.
        TradeServers::getInstance().setServers({});
        if (k.remove) {
            fs::remove(k.file);
        } else {
            writeScrambled(k.file, k.content);
        }
        LogCapture log;
        Configs c(*m_paths);
        // load returns the path of the file that stopped it, and the log names the same path
        // followed by the reason.
        EXPECT_EQ(c.load(), k.file.wstring());
        EXPECT_TRUE(log.has(k.file.string() + k.record)) << log.text();
    }
}

TEST_F(ConfigsLoad, ServerFileWithoutCTPServerStillLoads) {
    // VexoUser is required but CTPServer is not: its absence is logged and loading continues,
    // leaving the front list invalid. The broker id "x" reads as 0.
    writeScrambled(cfg() / "Server", R"({"VexoUser":{"UserName":"u","BrokerID":"x"}})");
    LogCapture log;
    Configs c(*m_paths);
    EXPECT_EQ(c.load(), L"");
    EXPECT_TRUE(log.has((cfg() / "Server").string() + " can not find CTPServer")) << log.text();
    EXPECT_FALSE(c.getCTPServerIPs().isValid());
    EXPECT_EQ(c.getVexoBrokerID(), 0);  // not an integer
}

TEST_F(ConfigsLoad, EmptyServersKeepsTheCurrentList) {
    Configs c(*m_paths);
    ASSERT_EQ(c.load(), L"");
    ASSERT_EQ(TradeServers::getInstance().size(), 2u);
    writeScrambled(cfg() / "TradeCfg" / "VXTrade", R"({"Servers":[]})");
    // The call fails before the list is touched, so the two servers from the earlier load remain
    // in use.
    EXPECT_FALSE(Configs::loadTradeServers((cfg() / "TradeCfg" / "VXTrade").c_str()));
    EXPECT_EQ(TradeServers::getInstance().size(), 2u);
}

TEST_F(ConfigsLoad, BrokenUserFilesStopOrFallBack) {
    struct Case {
        const char* what;
        fs::path file;
        const char* content;
        bool remove;
        // A damaged "Login.json" costs only the remembered logins, so loading goes on with
        // defaults. A damaged user "Global.json" or a missing "Report.json" is returned as the
        // failing path.
        fs::path failing;  // empty: loading goes on
    } cases[] = {
        {"garbage user Global.json", user() / "Global.json", "{\"Trade\":", false,
         user() / "Global.json"},
        {"user Global.json not JSON", user() / "Global.json", "\xff\xfe", false,
         user() / "Global.json"},
        {"garbage Login.json", user() / "Login.json", "[[[", false, {}},
        {"missing Report.json", cfg() / "Report" / "Report.json", "", true,
         cfg() / "Report" / "Report.json"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // SetUp rewrites the installation files but not the user folder, so the files of an
        // earlier case are removed by hand. Removing a file that does not exist is no error for
        // fs::remove.
        SetUp();
        fs::remove(user() / "Global.json");
        fs::remove(user() / "Login.json");
        if (k.remove) {
            fs::remove(k.file);
        } else {
            writePlain(k.file, k.content);
        }
        Configs c(*m_paths);
        // Must succeed in each case, even without "Report.json", because that file is not read
        // until loadUserConfigs.
        ASSERT_EQ(c.load(), L"");
        EXPECT_EQ(c.loadUserConfigs(), k.failing.wstring());
        // The login defaults hold whether loading stopped or went on.
        EXPECT_TRUE(c.isRememberLogin());
        EXPECT_EQ(c.getLoginAccountCount(), 0u);
    }
}

TEST_F(ConfigsLoad, ModeFieldListsOverrideTheRoot) {
    // Debug mode takes precedence over single mode, and multi mode applies when neither is set. In
    // the last case DebugMode has no ReportTrade, and the answer is "root-trade" and not
    // "single-trade": a missing field falls back straight to the root, not to another mode's
    // section.
    struct Case {
        bool singleMode;
        bool debugMode;
        const char* order;
        const char* trade;
    } cases[] = {
        {false, false, "multi-order", "root-trade"},
        {true, false, "root-order", "single-trade"},
        {true, true, "debug-order", "root-trade"},
    };
    for (const Case& k : cases) {
        Configs c(*m_paths);
        ASSERT_EQ(loadAll(c), L"");
        // Overrides the licence's value after loading, and before loadModeFields uses it to select
        // the section.
        c.singleMode = k.singleMode;
        EXPECT_TRUE(c.loadModeFields(k.debugMode));
        EXPECT_STREQ(c.getFieldsStr("ReportOrder"), k.order);
        EXPECT_STREQ(c.getFieldsStr("ReportTrade"), k.trade);
        // An unknown field gives an empty string and not null, so callers can use the result
        // directly.
        EXPECT_STREQ(c.getFieldsStr("ReportNone"), "");
    }

    // Asked before the lists are selected: a record, the root's text.
    Configs c(*m_paths);
    ASSERT_EQ(loadAll(c), L"");
    // Started after the load, so the one assertion counted belongs to the read that came before
    // loadModeFields.
    vxtest::AssertCounter asserts;
    EXPECT_STREQ(c.getFieldsStr("ReportOrder"), "root-order");
    EXPECT_EQ(asserts.delta(), 1u);

    // A file without the mode's section is read from its top level once the
    // mode is chosen: the user's file to mend, no fault of the program.
    Configs bare(*m_paths);
    ASSERT_EQ(loadAll(bare), L"");
    // Replaces the report text and selects the mode as well, which is why the reads below record
    // no assertion although loadModeFields was not called on this object.
    ASSERT_TRUE(bare.setReportText(R"({"ReportOrder":"root-order"})", false));
    vxtest::AssertCounter none;
    EXPECT_STREQ(bare.getFieldsStr("ReportOrder"), "root-order");
    EXPECT_STREQ(bare.getFieldsStr("ReportTrade"), "");
    EXPECT_EQ(none.delta(), 0u);
}
