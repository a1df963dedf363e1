// Loading the market-data library and the capture file of a connection.

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLocalTime.h"
#include "VXQuotation/CatalogueServices.h"
#include "support/SavedCatalogueServices.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CTP/e2e/CTPFixture.h"
#include "tools/MdCapture.h"

using namespace ctptest;

namespace {

// Checks how the market-data library loads and what one whole connection leaves in its capture
// file. The loading cases use a small fixture that only gathers log texts and call the loader
// themselves, whereas the client fixture has loaded a working library by the end of its set-up.
// The capture case runs login, subscription, publish and stop against one simulated front, then
// parses the file written along the way. The stop has to come before the reading, because the
// release is the record that ends the file.
class CTPLibraryLoad : public CatalogTest {
protected:
    // The sink goes in after the base set-up and out before the base teardown, so the log holds
    // neither step's records.
    void SetUp() override {
        CatalogTest::SetUp();
        vxtest::addLogSink(log);
    }
    void TearDown() override {
        vxtest::removeLogSink(log);
        CatalogTest::TearDown();
    }
    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
};

}  // namespace

TEST_F(CTPLibraryLoad, ALibraryWithoutFactoryFailsWithItsMessage) {
    EXPECT_FALSE(CTPQuota::loadDLL(libraryPath(SIMCTPMD_NOFACTORY)));
    EXPECT_TRUE(log->contains("[CTP Quote] GetProcAddress CreateFtdcMdApi failed"));
    // After a failed load the caller gets a null pointer instead of an object, so callers must
    // test for it.
    EXPECT_EQ(CTPQuota::createApi(), nullptr);
    EXPECT_EQ(CTPQuota::loadFailureText(), L"加载CTP行情库失败，thostmduserapi_se.so");
}

TEST_F(CTPLibraryLoad, AMissingLibraryFailsToLoad) {
    EXPECT_FALSE(CTPQuota::loadDLL("no-such-library.so"));
    EXPECT_TRUE(log->contains("[CTP Quote] load no-such-library.so failed"));
}

// The older three-argument factory is taken when the four-argument one is missing.
TEST_F(CTPLibraryLoad, TheThreeArgumentFactoryServesWhenAlone) {
    // libraryPath() turns the built path into one relative to the program's folder, which is where
    // the loader looks.
    ASSERT_TRUE(CTPQuota::loadDLL(libraryPath(SIMCTPMD_FACTORY3)));
    EXPECT_TRUE(log->contains("[CTP Quote] API Version: v6.7.7"));
    CThostFtdcMdApi* api = CTPQuota::createApi();
    ASSERT_NE(api, nullptr);
    // The object belongs to whoever created it and is given back through Release(), not delete.
    api->Release();
}

// In the diagnostics mode a connection's calls and answers are captured as
// records back to back: connect, front connected, one subscription list of
// three ids, three answers, a depth record, the release.
TEST_F(CTPClientTest, TheCaptureFileHoldsCallsAndAnswersBackToBack) {
    const vxtest::SavedCatalogueServices services(&CatalogueServices::diagnosticsMode);
    // Switched on before startClient(), since the connect call is the first record expected below.
    CatalogueServices::update([](CatalogueServices& s) { s.diagnosticsMode = [] { return true; }; });
    const CodeKey a = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey b = addRecord("rb2510", ET_SHFE, CT_FUTURE);
    const CodeKey c = addRecord("m2505", ET_DCE, CT_FUTURE);
    addFronts({5});
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedInAt(0); }));
    // Without this wait the login's re-registration could run after regPush() and drop the three
    // ids registered by hand.
    ASSERT_TRUE(eventually([&] { return posted(kMsgQuotesReRegistered); }));  // the login's own re-registration ran
    {
        std::unique_lock reg(VXQuotation::getInstance().regLock());
        VXQuotaCTP::getInstance().regPush({a, b, c});
    }
    ASSERT_TRUE(eventually([&] { return VXQuotaCTP::getInstance().isSubscribed(c) == true; }));
    ASSERT_EQ(fronts[0]->publish(), 3u);
    ASSERT_TRUE(eventually([&] {
        VXQuotation& facade = VXQuotation::getInstance();
        return facade.findQuoteData(a) && facade.findQuoteData(b) && facade.findQuoteData(c);
    }));
    VXQuotaCTP::getInstance().stop();
    services.restore();

    std::string bytes;
    std::filesystem::path file;
    ASSERT_TRUE(eventually([&] {
        for (const auto& day : std::filesystem::directory_iterator(PathConfig::getInstance().dirLogA()))
            if (day.path().filename().string().starts_with("MD_"))
                for (const auto& f : std::filesystem::directory_iterator(day.path())) file = f.path();
        if (file.empty()) return false;
        bytes = vxtest::readFile(file);
        // A record's code is the ninth byte of its head, and the release has no body, so its code
        // is the file's last byte: with 300 bytes, index 299 must hold 3. Until then the file is
        // read afresh on each poll.
        return bytes.size() > 9 && bytes[bytes.size() - 9 + 8] == 3;  // the release is written last
    }));
    EXPECT_TRUE(file.filename().string().ends_with("_" + std::to_string(::getpid())));

    const mdcapture::ReadResult read = mdcapture::read(bytes);
    ASSERT_TRUE(read.complete);
    const std::vector<mdcapture::Record>& records = read.records;
    // Keeps the indexing below in range; the exact counts per kind are checked after the loop.
    ASSERT_GE(records.size(), 8u);
    EXPECT_EQ(records[0].code, 2);
    EXPECT_EQ(records[0].lengthOrCount, 260);
    // Building the string from data() stops at the first zero byte, so the rest of the 260-byte
    // field is left out of the comparison.
    EXPECT_EQ(std::string(records[0].body.data()), fronts[0]->address());
    EXPECT_EQ(records[1].code, 4);
    int lists = 0, answers = 0, depths = 0;
    for (const mdcapture::Record& r : records) {
        EXPECT_EQ(r.instance, records[0].instance);
        if (r.code == 6) {
            ++lists;
            // For a subscription list this field counts ids; for the answers and depth records
            // below it is a length.
            EXPECT_EQ(r.lengthOrCount, 3);
            std::vector<std::string_view> ids = r.texts;  // in key order, which is no text order
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, (std::vector<std::string_view>{"m2505", "rb2505", "rb2510"}));
        }
        if (r.code == 8) {
            ++answers;
            EXPECT_EQ(r.lengthOrCount, 112);
        }
        if (r.code == 9) {
            ++depths;
            EXPECT_EQ(r.lengthOrCount, 584);
        }
    }
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(depths, 3);
    EXPECT_EQ(records.back().code, 3);
}
