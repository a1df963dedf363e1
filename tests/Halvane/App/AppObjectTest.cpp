// The application object's versions (the "version" file of the working folder
// decides, the compiled-in file version stands in), its restart, the marker
// flags and the out-of-memory report.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Halvane/AppFlags.h"
#include "Halvane/FailureHandlers.h"
#include "Halvane/HalvaneApp.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/Panic.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUpdate/VXUpdate.h"
#include "support/TestSupport.h"

extern "C" void __cxa_pure_virtual();

namespace {

namespace fs = std::filesystem;

// A headless application object whose working folder is a fresh one.
class AppObject : public ::testing::Test {
protected:
    AppObject() : m_oldCwd(fs::current_path()) {
        fs::current_path(tmp.path());
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        app = std::make_unique<HalvaneApp>();
    }
    ~AppObject() override {
        app.reset();
        UIPlatform::install(nullptr);
        fs::current_path(m_oldCwd);
    }
    static void writeVersion(const std::string& text) { vxtest::writeFile("version", text); }
    static std::string versionFile() { return vxtest::readFile("version"); }

    vxtest::TempDir tmp;
    std::unique_ptr<HalvaneApp> app;

private:
    fs::path m_oldCwd;
};

TEST_F(AppObject, VersionFileDecidesMissingPartsAreZeroEmptyFallsBackToTheFileVersion) {
    const struct {
        const char* file;  // null: no file
        const char* expected;
    } cases[] = {{"2.5", "2.5.0.0"}, {"2.5\n", "2.5.0.0"}, {"3.1.0.12\r\nnext", "3.1.0.12"},
                 {"", nullptr},      {"\nx", nullptr},     {nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        fs::remove("version");
        if (c.file) writeVersion(c.file);
        app->readVersions();
        const std::string expected = c.expected ? c.expected : app->getFileVersion().toStringA();
        EXPECT_EQ(app->getAppVersion().toStringA(), expected);
        EXPECT_EQ(to_utf8String(app->getAppVersionText()), expected);
    }
    EXPECT_NE(app->getFileVersion().value, 0u);
}

TEST_F(AppObject, SetExeVersionWritesTheDottedTextAndOnlyTheInstalledVersionFollows) {
    writeVersion("2.5");
    app->readVersions();
    ASSERT_TRUE(app->setExeVersion(Version(3, 1, 0, 12)));
    EXPECT_EQ(versionFile(), "3.1.0.12");
    EXPECT_EQ(app->getExeVersion(), Version(3, 1, 0, 12));
    EXPECT_EQ(app->getAppVersion(), Version(2, 5, 0, 0));
}

TEST_F(AppObject, WithoutVersionsTheAppVersionAssertsAndIsZero) {
    // Not readVersions: the state before onInit.
    vxtest::AssertCounter asserts;
    EXPECT_EQ(app->getAppVersion().value, 0u);
    EXPECT_EQ(asserts.delta(), 1u);
}

// Another instance installed a newer version: the updater and the upgraded
// flag know it and 1044 goes out; without a main window nobody is asked.
TEST_F(AppObject, NewVersionInstalledMarksTheAppAndTheUpdaterAndPosts1044) {
    CompanyMsgCenter& hub = CompanyMsgCenter::getInstance();
    hub.takePending();
    const Version installed(2, 1, 0, 7);
    hub.onNewVersionInstalled(installed);
    EXPECT_TRUE(app->isNewVersionInstalled());
    EXPECT_EQ(VXUpdate::getInstance().version.load(), installed.value);
    app->uiThread().processEvents();
    auto* hp = static_cast<HeadlessPlatform*>(&UIPlatform::get());
    EXPECT_TRUE(hp->messageBoxes().empty());
    bool posted = false;
    for (const MsgDelivery& d : hub.takePending()) posted = posted || d.id == kMsgVersionInstalled;
    EXPECT_TRUE(posted);
}

// restart without a main window: nothing to close, and the new process
// starts at the end of the shutdown from the executable's folder.
TEST_F(AppObject, RestartStartsTheProgramOfTheExecutableFolderAtTheEnd) {
    EXPECT_FALSE(app->spawnIfRestarting());
    fs::create_directories(tmp.path() / "bin");
    const fs::path marker = tmp.path() / "started";
    vxtest::writeFile(tmp.path() / "bin" / "Halvane", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(tmp.path() / "bin" / "Halvane", fs::perms::owner_all);
    PathConfig::getInstance().resetToExecutable((tmp.path() / "bin" / "Halvane").wstring());
    app->restart();
    app->uiThread().processEvents();  // the close request: no main window, nothing happens
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(app->spawnIfRestarting());
    for (int i = 0; i < 400 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(marker));
}

// "DebugMode" switches the catalogue's consistency checks on, "GodMode" its
// diagnostics (capture files, cell colours); each alone.
TEST_F(AppObject, MarkerFileOrFolderSetsTheFlagsAndTheCatalogueReadsEachApart) {
    AppFlags::readMarkerFiles();
    EXPECT_FALSE(AppFlags::isDebugMode());
    EXPECT_FALSE(CatalogueServices::isDebugMode());
    EXPECT_FALSE(CatalogueServices::isDiagnosticsMode());
    fs::create_directories("DebugMode");
    AppFlags::readMarkerFiles();
    EXPECT_TRUE(AppFlags::isDebugMode());
    EXPECT_FALSE(AppFlags::isGodMode());
    EXPECT_TRUE(CatalogueServices::isDebugMode());
    EXPECT_FALSE(CatalogueServices::isDiagnosticsMode());
    fs::remove("DebugMode");
    vxtest::writeFile("GodMode", "");
    AppFlags::readMarkerFiles();
    EXPECT_FALSE(AppFlags::isDebugMode());
    EXPECT_TRUE(AppFlags::isGodMode());
    EXPECT_FALSE(CatalogueServices::isDebugMode());
    EXPECT_TRUE(CatalogueServices::isDiagnosticsMode());
}

// Floating profits and margins read the quotation's snapshots only through
// the lookup the application object installs; it goes with the object.
TEST_F(AppObject, TheTradeSideReadsTheQuotationsSnapshotsWhileTheAppLives) {
    const CodeKey key = CodeInfos::getInstance().getTradeCodeKey("zz2701");
    auto quote = std::make_shared<QuoteData>(QS_CTP_MD);
    quote->codeKey = key;
    quote->tradingDay = 20270104;
    quote->volume = 3;
    quote->lastPrice = 4321;
    ASSERT_TRUE(VXQuotation::getInstance().onQuoteDataPush(quote));
    QuoteDataPtr found = TradeQuotes::find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->lastPrice, 4321);
    app.reset();
    EXPECT_FALSE(TradeQuotes::find(key));
}

TEST(Panic, NoMemoryWritesTheRecordAndTheUserError) {
    vxtest::LogCapture log;
    const size_t before = Logs::getInstance().ordinary().size();
    panic_nomemory();
    EXPECT_TRUE(log.has("panic no memory"));
    ASSERT_EQ(Logs::getInstance().ordinary().size(), before + 1);
    const auto record = Logs::getInstance().ordinary().at(0);
    EXPECT_EQ(record->type, 50);
    EXPECT_EQ(record->text, L"请重新启动程序");
}

// A call through a pure virtual slot: a dump in the data root's Dump folder,
// and the process ends on the signal.
TEST(FailureHandlers, PureVirtualCallWritesADumpAndEndsTheProcess) {
    vxtest::TempDir root;
    static char dataRoot[260];
    std::snprintf(dataRoot, sizeof dataRoot, "%s", root.str().c_str());
    const pid_t pid = ::fork();
    if (pid == 0) {
        installFailureHandlers(dataRoot);
        __cxa_pure_virtual();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    bool dumped = false;
    if (fs::exists(root.path() / "Dump"))
        for (const auto& e : fs::directory_iterator(root.path() / "Dump")) dumped |= e.path().extension() == ".dmp";
    EXPECT_TRUE(dumped);
}

}  // namespace
