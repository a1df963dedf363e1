// The account's order log: the record layout of order and trade reports, the
// block chain, the day's file with its header, the write timer, and a file that
// cannot be opened.

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "Include/VXTiming.h"
#include "Trade/VXTrade/Log/LogAccOrders.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"
#include "support/TestSupport.h"

using vxtest::TempDir;

namespace {

// A binding only as the log sees it: the user id of the file name.
class Owner : public TradeBase {
public:
    Owner() : TradeBase(nullptr, "u7", "", "") {}
    std::shared_ptr<TradeBase> getSelf() override { return nullptr; }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
};

template <size_t N>
void put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N));
}

CTP_677::CThostFtdcTradeField trade(const std::string& id) {
    CTP_677::CThostFtdcTradeField t{};
    put(t.InvestorID, "u7");
    put(t.InstrumentID, "rb2410");
    put(t.TradeID, id);
    t.Direction = '0';
    t.OffsetFlag = '0';
    t.HedgeFlag = '1';
    t.Price = 3500.5;
    t.Volume = 3;
    put(t.TradeDate, "20240612");
    put(t.TradeTime, "09:00:01");
    t.BrokerOrderSeq = 77;
    return t;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t today() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

class LogAccOrdersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempDir data;
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"acc7"));
    }
    void SetUp() override {
        m_saved = TimingProfile::getInstance();
        std::filesystem::remove_all(PathConfig::getInstance().dirAccLogA());
    }
    void TearDown() override { TimingProfile::getInstance() = m_saved; }

    static std::string filePath() {
        return fmt::format("{}/Orders_u7_{}_1", PathConfig::getInstance().dirAccLogA(), today());
    }

    Owner owner;

private:
    TimingProfile m_saved;
};

}  // namespace

TEST_F(LogAccOrdersTest, TradeRecordHasKindTimeFieldsAndEndMarker) {
    LogAccOrders log(&owner);
    const int64_t before = time(nullptr);
    log.logRtnTrade(trade("T1"));
    const std::string b = log.pendingBytes();
    ASSERT_GT(b.size(), 9u);
    EXPECT_EQ(b[0], 3);
    int64_t at = 0;
    std::memcpy(&at, b.data() + 1, 8);
    EXPECT_GE(at, before);
    EXPECT_LE(at, time(nullptr));
    std::string fields = b.substr(9, b.size() - 11);
    std::string expected = std::string("u7\0rb2410\0\0\0\0", 13) + std::string("T1\0", 3) + "0" + std::string("\0\0", 2) +
                           "01";
    double price = 3500.5;
    int32_t volume = 3, seq = 77;
    expected.append(reinterpret_cast<const char*>(&price), 8);
    expected.append(reinterpret_cast<const char*>(&volume), 4);
    expected += std::string("20240612\0" "09:00:01\0", 18);
    expected += std::string("\0\0", 2);
    expected.append(reinterpret_cast<const char*>(&seq), 4);
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(b.substr(b.size() - 2), "\xF2\xF1");
}

// A field filled to its last byte has no terminator: written whole, then a zero.
TEST_F(LogAccOrdersTest, FullTextFieldIsWrittenWholeThenAZero) {
    LogAccOrders log(&owner);
    CTP_677::CThostFtdcTradeField t = trade("T");
    std::memset(t.InvestorID, 'I', sizeof t.InvestorID);
    log.logRtnTrade(t);
    const std::string b = log.pendingBytes();
    EXPECT_EQ(b.substr(9, sizeof t.InvestorID + 1), std::string(sizeof t.InvestorID, 'I') + '\0');
    EXPECT_EQ(b.substr(9 + sizeof t.InvestorID + 1, 7), std::string("rb2410\0", 7));
}

TEST_F(LogAccOrdersTest, OrderRecordCarriesTheTwentyNineFieldsInOrder) {
    LogAccOrders log(&owner);
    CTP_677::CThostFtdcOrderField o{};
    put(o.InvestorID, "u7");
    put(o.StatusMsg, "全部成交");
    put(o.AccountID, "acc");
    o.BrokerOrderSeq = 5;
    o.VolumeTotalOriginal = 9;
    log.logRtnOrder(o);
    const std::string b = log.pendingBytes();
    EXPECT_EQ(b[0], 2);
    // The texts' lengths plus one each, the flags and the numbers.
    // InvestorID, ten empty texts, StatusMsg, AccountID.
    const size_t texts = 3 + 10 + std::strlen(o.StatusMsg) + 1 + 4;
    const size_t flags = 2 + 2 + 1 + 2 + 1 + 2;
    const size_t numbers = 8 + 4 + 4 + 4 + 4 + 4;
    EXPECT_EQ(b.size(), 1 + 8 + texts + flags + numbers + 2);
    EXPECT_EQ(b.substr(b.size() - 2 - 4, 4), std::string("acc\0", 4));
}

TEST_F(LogAccOrdersTest, FirstFlushWritesTheHeaderASecondOneAppends) {
    LogAccOrders log(&owner);
    log.logRtnTrade(trade("T1"));
    const std::string first = log.pendingBytes();
    log.flush();
    EXPECT_EQ(log.pendingBytes(), "");
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + first);
    log.logRtnTrade(trade("T2"));
    const std::string second = log.pendingBytes();
    log.flush();
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + first + second);
}

TEST_F(LogAccOrdersTest, WriteTimerFlushesWithoutBeingAsked) {
    TimingProfile::getInstance().orderLogWriteDelay = std::chrono::milliseconds(30);
    LogAccOrders log(&owner);
    log.logRtnTrade(trade("T1"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(filePath()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(std::filesystem::exists(filePath()));
    while (log.pendingBytes() != "" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(log.pendingBytes(), "");
}

TEST_F(LogAccOrdersTest, DestroyedLogWritesWhatItHeld) {
    std::string held;
    {
        LogAccOrders log(&owner);
        log.logRtnTrade(trade("T9"));
        held = log.pendingBytes();
    }
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + held);
}

// Nothing is lost while the file cannot be opened: the next flush writes the
// older and the newer records together, in order.
TEST_F(LogAccOrdersTest, UnopenableFileKeepsTheRecordsForTheNextFlush) {
    LogAccOrders log(&owner);
    std::filesystem::create_directories(filePath());  // a folder where the file goes
    log.logRtnTrade(trade("T1"));
    log.flush();
    const std::string kept = log.pendingBytes();
    EXPECT_NE(kept, "");
    std::filesystem::remove(filePath());
    log.logRtnTrade(trade("T2"));
    const std::string both = log.pendingBytes();
    EXPECT_EQ(both.substr(0, kept.size()), kept);
    log.flush();
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + both);
}

TEST(LogBuffersTest, RecordsStraddleBlocksAndAFullBlockLeavesAnEmptyTail) {
    TempDir dir;
    for (size_t first : {size_t{4096}, size_t{4095}, size_t{4097}}) {
        SCOPED_TRACE(first);
        LogBuffers chain;
        std::string a(first, 'a');
        chain.addData(a.data(), a.size());
        chain.addData("bc", 2);
        EXPECT_EQ(chain.bytes(), a + "bc");
        EXPECT_TRUE(chain.save(dir.str(), "chain" + std::to_string(first)));
        EXPECT_TRUE(chain.empty());
        EXPECT_EQ(readFile(dir.str() + "/chain" + std::to_string(first) + "_1"), std::string("\x01\0\0\0", 4) + a + "bc");
    }
    LogBuffers exact;
    std::string block(LogBuffers::kBlockSize, 'x');
    exact.addData(block.data(), block.size());
    EXPECT_FALSE(exact.empty());
    EXPECT_EQ(exact.bytes(), block);
    exact.addData(nullptr, 0);
    EXPECT_EQ(exact.bytes(), block);
}
