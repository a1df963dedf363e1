/*
 * Builds a complete installation in a temporary folder and loads a Configs from it. setUpInstall
 * writes the configuration files and then makes the PathConfig that points at them, and loadAll
 * reads the licence, the installation files and the user files in that order. A test usually
 * spoils or replaces one file between these two steps. The JSON constants are the contents of a
 * good tree, and the expected values in the tests are derived from them.
 */
#pragma once
// A fixture installation tree: "<tmp>/inst/bin/halvane" with its cfg folder
// (scrambled "License", "Server", "TradeCfg/VXTrade", plain "Global.json" and
// "Report/Report.json"); the data root is the installation root
// ("UseLocalDataPath"), so the user files lie in "<tmp>/inst/User".

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "Halvane/Configure/Configs.h"
#include "Include/VXSecret.h"
#include "VXConfig/Paths.h"
#include "support/TestSupport.h"

namespace cfgtest {

namespace fs = std::filesystem;

// Creates the parent folders first, so nested paths such as "TradeCfg/VXTrade" need no
// preparation. The output is sized to the plain text beforehand because encode writes through a
// raw pointer.
inline void writeScrambled(const fs::path& p, const std::string& plain) {
    fs::create_directories(p.parent_path());
    std::string out(plain.size(), '\0');
    VXSecret secret;
    secret.encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                  reinterpret_cast<uint8_t*>(out.data()));
    vxtest::writeFile(p, out);
}

inline void writePlain(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    vxtest::writeFile(p, text);
}

using vxtest::LogCapture;

// Some values are deliberately awkward: two numbers exceed the width of their fields, and the
// online times are out of order with one pair lacking its end.
inline constexpr const char* kLicense = R"({"SoftType":257,"AppName":"测试终端","CopyRight":"(c) T",)"
    R"("TitleLinkName":"报告","UseLocalDataPath":true,"SingleMode":false,"Vexo5LinkPort":70000,)"
    R"("ShowCommission":false,"RiskRatioReciprocal":true,)"
    R"("TradeServerOnLineTimes":[[2000,2700],[800]],)"
    R"("LoginUI":{"RegisterURL":"http://reg.example","ShowPing":false}})";

// Must stay equal to the password inside kServer, otherwise the check that it is absent from the
// log would prove nothing.
inline constexpr const char* kVexoPassword = "vexo-pass-9";
inline constexpr const char* kServer = R"({"VexoUser":{"UserName":"u1","Password":"vexo-pass-9",)"
    R"("BrokerID":8000},"CTPServer":{"IPs":["tcp://127.0.0.1:41205","tcp://127.0.0.1:41206"]}})";

// The second server leaves out most keys, which shows that a name, a broker id and one front are
// enough for an entry.
inline constexpr const char* kTrade = R"({"Servers":[{"Name":"模拟期货","BrokerName":"模拟",)"
    R"("BrokerID":"9999","AuthCode":"0000000000000000","AppID":"client_app","ProductInfo":"pi",)"
    R"("isAsset":true,"Dll":"thosttraderapi_se.so",)"
    R"("IPs":["tcp://127.0.0.1:41001","tcp://127.0.0.1:41002"]},)"
    R"({"Name":"Second","BrokerID":"7","IPs":["tcp://127.0.0.1:42001"]}]})";

// Each mode section overrides one of the two fields, so a test can see the other one fall back to
// the root.
inline constexpr const char* kReport = R"({"ReportOrder":"root-order","ReportTrade":"root-trade",)"
    R"("MultiMode":{"ReportOrder":"multi-order"},"SingleMode":{"ReportTrade":"single-trade"},)"
    R"("DebugMode":{"ReportOrder":"debug-order"}})";

// The installation tree itself, for fixtures that are tests of another kind
// (the settings dialog's, over a headless UI).
class ConfigInstall {
public:
    // May be called again to restore these files after a test has damaged them. It leaves the user
    // folder alone and replaces m_paths, so a Configs should be built after the call.
    void setUpInstall() {
        m_inst = m_tmp.path() / "inst";
        fs::create_directories(m_inst / "bin");
        writeScrambled(cfg() / "License", kLicense);
        writeScrambled(cfg() / "Server", kServer);
        writeScrambled(cfg() / "TradeCfg" / "VXTrade", kTrade);
        writePlain(cfg() / "Global.json", R"({"aus":[]})");
        writePlain(cfg() / "Report" / "Report.json", kReport);
        m_paths = makePaths();
    }

    std::unique_ptr<PathConfig> makePaths() const {
        auto paths = std::make_unique<PathConfig>((m_inst / "bin" / "halvane").wstring());
        EXPECT_TRUE(paths->setInstallFolders());
        // Has to precede chooseDataRoot, which depends on this setting to pick the installation
        // root.
        paths->setUseLocalDataPath(true);
        EXPECT_TRUE(paths->chooseDataRoot());
        EXPECT_TRUE(paths->setDataRoot());
        return paths;
    }

    // Loads the tree as the start-up does; empty text on success.
    std::wstring loadAll(Configs& c) {
        // loadLicense reports just success or failure, so its name is supplied here; the two later
        // steps return the path of the file that failed. User files are not tried once an
        // installation file has failed.
        if (!c.loadLicense((cfg() / "License").c_str())) return L"License";
        std::wstring failed = c.load();
        if (failed.empty()) failed = c.loadUserConfigs();
        return failed;
    }

    fs::path cfg() const { return m_inst / "cfg"; }
    fs::path user() const { return m_inst / "User"; }

    vxtest::TempDir m_tmp;
    fs::path m_inst;
    std::unique_ptr<PathConfig> m_paths;
};

class ConfigTree : public ::testing::Test, protected ConfigInstall {
protected:
    void SetUp() override { setUpInstall(); }
};

}  // namespace cfgtest
