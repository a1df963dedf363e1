#pragma once
// The whole connect sequence against a simulated quote server that serves
// files from a folder of the test, two markets (one with a night session sent
// shifted by a day) and their name tables.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/Blocks.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/Vexo/QuoteFileDownLoad.h"
#include "tests/VXQuotation/Vexo/e2e/QuoteServerFixture.h"

namespace quotetest {

inline vxsim::SimInstrument instrument(const std::string& code, uint8_t decimals = 0) {
    vxsim::SimInstrument i;
    i.code = code;
    i.name = u"合约" + std::u16string(code.begin(), code.end());
    i.priceTick = 1;
    i.decimals = decimals;
    return i;
}

// Server file times: fixed, so a test can compare them.
constexpr uint32_t kFileDate = 20250102;
constexpr uint32_t kFileTime = 93015;

class SequenceTest : public QuoteServerTest {
protected:
    void SetUp() override {
        QuoteServerTest::SetUp();
        TimingProfile& t = TimingProfile::getInstance();
        t.quoteRequestTimeout = std::chrono::milliseconds(2000);
        t.quoteNameTableSettle = std::chrono::milliseconds(20);
        root = (dir / "server").string();
        std::filesystem::create_directories(root + "/cfg");
        std::filesystem::create_directories(root + "/block");
        serve("cfg/vxtransclnt.xml", vxsim::kQuoteTemplates);
        serve("cfg/UserMarket.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Nodes><Node Category="Leaf"><MenuName>主力</MenuName><Block Identity="1000" Title="主力合约"/></Node></Nodes></Root>)");
        serve("block/block.ini", "[主力]\nsize=1\nblockid1=1000\nblock1=主力合约\n");
        serve("block/1000.ini", "[codes]\nc1=2000,rb2505\n");
        serve("cfg/forex.ini", "[FOREX]\nusd=7.1\n");  // no "riskfree": the server's rate counts
        serve("cfg/HolidayX.ini", "[holiday-2025]\nSHFE=CN\n[CN-2025]\n1=1\n10=1,2,3\n");
    }

    // Writes a server file with the fixed server time.
    void serve(const std::string& rel, const std::string& text) {
        const std::string path = root + "/" + rel;
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(vxsim::SimFileStore::setFileTime(path, kFileDate, kFileTime));
    }

    vxsim::SimQuoteServer& addCatalogueServer() {
        vxsim::SimQuoteConfig config;
        config.fileRoot = root;
        vxsim::SimQuoteServer& sim = addServer(config);
        // The served server list names this server, as the fixture's does.
        serve("cfg/PublicZEZAV.xml", readText((dir / "PublicZEZAV.xml").string()));
        vxsim::SimGroup night;
        night.code = "rb";
        night.name = u"螺纹";
        night.type = 100;
        night.sessions = {{4500, 4700}, {5700, 5815}, {5830, 5930}};
        vxsim::SimGroup day;
        day.code = "i";
        day.name = u"铁矿";
        day.type = 100;
        day.sessions = {{900, 1015}, {1030, 1130}};
        sim.catalogue().addMarket({2000, u"上期所", "SHFE", {night}}, {instrument("rb2505"), instrument("hc2505")});
        sim.catalogue().addMarket({2100, u"大商所", "DCE", {day}}, {instrument("i2505")});
        return sim;
    }

    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The local copy of a server file.
    static std::string cfgPath(const std::string& name) {
        return std::string(PathConfig::getInstance().dirCacheCfgA()) + "/" + name;
    }
    static std::string blockPath(const std::string& name) {
        return std::string(PathConfig::getInstance().dirCacheBlockA()) + "/" + name;
    }

    bool waitForPasses(size_t n) {
        return waitUntil([&] { return server->getCompletedPassCount() >= n; });
    }

    static std::optional<FileStamp> stampOf(const std::string& path) { return QuoteFiles::localStamp(path); }
    static ino_t inodeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    static CodeInfoPtr record(int32_t market, const std::string& code) {
        CodeKey key = infos().getVXCodeKey(market, code);
        return key ? toCodeInfo(key->getLinkedCodeInfo()) : nullptr;
    }

    std::string root;
};

}  // namespace quotetest
