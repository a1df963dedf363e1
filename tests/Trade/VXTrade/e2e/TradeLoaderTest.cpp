// Loading the simulated trader libraries of every version text.

#include <gtest/gtest.h>

#include <filesystem>

#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "TradeApi/RecordingSpi.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The "Dll" value that names a built library: relative to the executable's folder.
std::string dllValue(const char* builtPath) {
    // With the executable in /b/tests, /b/sim/libx.so becomes "../sim/libx.so". The library need
    // not exist for this, which the missing-library test relies on when it builds its path the
    // same way.
    return fs::relative(fs::path(builtPath), fs::path(PathConfig::getInstance().dirExeA())).string();
}

}  // namespace

// The adapter column keeps two questions apart: whether the version text is recognised and whether
// an instance can be made. The 679 library has its own variant and still gives no instance.
TEST(TradeLoader, VersionTextSelectsTheVariant) {
    struct Case {
        const char* library;
        int variant;
        bool adapter;
    };
    const Case cases[] = {
        {SIMCTPTRADER_6315, TradeLoader::kV6315, true},
        {SIMCTPTRADER_677, TradeLoader::kV677, true},
        {SIMCTPTRADER_677SM, TradeLoader::kV677SM, true},
        {SIMCTPTRADER_679, TradeLoader::kV679, false},
        {SIMCTPTRADER_UNKNOWN, TradeLoader::kUnknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        std::string dll = dllValue(c.library);
        const auto* entry = TradeLoader::getInstance().LoadDll(dll);
        // A failed load also gives an entry, with a null module, so the entry and its module are
        // checked separately before anything is read from them.
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->module, nullptr);
        EXPECT_NE(entry->createFtdcTraderApi, nullptr);
        EXPECT_EQ(entry->variant, c.variant);
        // One load per library: the same entry comes back.
        EXPECT_EQ(TradeLoader::getInstance().LoadDll(dll), entry);

        // Created after the loads, so the count covers only the making and releasing of the
        // instance.
        vxtest::AssertCounter asserts;
        auto [api, variant] =
            TradeLoader::getInstance().CreateTraderApi(dll, std::make_shared<vxtest::RecordingSpi>(), "");
        if (c.adapter) {
            ASSERT_NE(api, nullptr);
            EXPECT_EQ(variant, c.variant);
            EXPECT_EQ(api->variant(), c.variant);
            // Released before the count is read, so an assert raised by the release would show as
            // well.
            api->Release();
            EXPECT_EQ(asserts.delta(), 0u);
        } else {
            // Recognised or not, no instance of a version without adapter is made.
            EXPECT_EQ(api, nullptr);
            // The variant found by LoadDll is not passed on here: without an instance the pair is
            // null and 0, even for the recognised 679.
            EXPECT_EQ(variant, 0);
            EXPECT_EQ(asserts.delta(), 1u);
        }
    }
    // The whole text has to match: one trailing space already makes it unknown. Null and empty
    // texts are accepted and are unknown too.
    EXPECT_EQ(TradeLoader::variantOf("v6.7.7_20240607 15:51:36.7347"), TradeLoader::kV677);
    EXPECT_EQ(TradeLoader::variantOf("v6.7.7_20240607 15:51:36.7347 "), TradeLoader::kUnknown);
    EXPECT_EQ(TradeLoader::variantOf(""), TradeLoader::kUnknown);
    EXPECT_EQ(TradeLoader::variantOf(nullptr), TradeLoader::kUnknown);
}

TEST(TradeLoader, OnlyTheV677BuildHasTheExtension) {
    // The two builds differ in this entry point, so it has to be tested for null before it is
    // called, even when the library itself has loaded.
    EXPECT_NE(TradeLoader::getInstance().LoadDll(dllValue(SIMCTPTRADER_677))->createFtdcTraderApiEx, nullptr);
    EXPECT_EQ(TradeLoader::getInstance().LoadDll(dllValue(SIMCTPTRADER_677SM))->createFtdcTraderApiEx, nullptr);
}

TEST(TradeLoader, TwoAccountsShareOneLibraryWithTwoInstances) {
    std::string dll = dllValue(SIMCTPTRADER_677);
    auto a = TradeLoader::getInstance().CreateTraderApi(dll, std::make_shared<vxtest::RecordingSpi>(), "");
    auto b = TradeLoader::getInstance().CreateTraderApi(dll, std::make_shared<vxtest::RecordingSpi>(), "");
    ASSERT_NE(a.first, nullptr);
    ASSERT_NE(b.first, nullptr);
    EXPECT_NE(a.first.get(), b.first.get());
    // Releasing the first instance must leave the shared library loaded, since the second is
    // released through it afterwards.
    a.first->Release();
    b.first->Release();
}

TEST(TradeLoader, MissingLibraryStaysMissingUntilRestart) {
    vxtest::TempDir dir;
    // Only a name at this point; nothing is at the path until the copy below.
    fs::path file = dir / "libbroker.so";
    std::string dll = fs::relative(file, fs::path(PathConfig::getInstance().dirExeA())).string();
    vxtest::AssertCounter asserts;
    const auto* entry = TradeLoader::getInstance().LoadDll(dll);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->module, nullptr);
    EXPECT_EQ(entry->createFtdcTraderApi, nullptr);
    // The failed load raises one assert. The total is still 1 at the end, so neither asking again
    // nor the refused instance raises another, unlike a loaded version without adapter, where the
    // refusal itself asserts.
    EXPECT_EQ(asserts.delta(), 1u);
    // The library appearing later changes nothing for this run.
    fs::copy_file(SIMCTPTRADER_677, file);
    // The copied file is a good library that loads elsewhere in these tests, so the null module
    // can only come from the entry kept from the first try.
    EXPECT_EQ(TradeLoader::getInstance().LoadDll(dll), entry);
    EXPECT_EQ(entry->module, nullptr);
    auto [api, variant] = TradeLoader::getInstance().CreateTraderApi(dll, std::make_shared<vxtest::RecordingSpi>(), "");
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(variant, 0);
    EXPECT_EQ(asserts.delta(), 1u);
}

// Entries belong to trade-server records: a record's library is looked up by the
// record itself, so two records naming the same file do not share a failure or
// a classification made for the other.
TEST(TradeLoader, EntriesAreKeyedByTheTradeServerRecord) {
    auto record = [](const std::string& dll) {
        // The path goes into the JSON as it is, so it must not contain quotes or backslashes.
        std::string json = R"({"Name":"S","BrokerID":"1","isAsset":false,"Dll":")" + dll +
                           R"(","IPs":["tcp://127.0.0.1:1"]})";
        JDoc doc(json.data(), json.size());
        return std::make_shared<TradeServerInfo>(JObj(doc.root()));
    };
    const std::string dll = dllValue(SIMCTPTRADER_677);
    auto first = record(dll);
    auto second = record(dll);
    auto& loader = TradeLoader::getInstance();
    const auto* a = loader.LoadDll(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->variant, TradeLoader::kV677);
    EXPECT_EQ(loader.LoadDll(first), a);
    // Same text, another record: a lookup by the "Dll" value would return a here, as the overload
    // taking a string does for equal paths.
    const auto* b = loader.LoadDll(second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // Two accounts on one record: one entry, two instances.
    auto x = loader.CreateTraderApi(first, std::make_shared<vxtest::RecordingSpi>(), "");
    auto y = loader.CreateTraderApi(first, std::make_shared<vxtest::RecordingSpi>(), "");
    ASSERT_TRUE(x.first && y.first);
    EXPECT_NE(x.first.get(), y.first.get());
    x.first->Release();
    y.first->Release();
}
