// The account's order log: the record layout of every kind, read back by a
// small decoder; the block chain, the day's file with its header, the write timer, and a file that
// cannot be opened.

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>
#include <cstring>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "Include/VXTiming.h"
#include "Trade/VXTrade/Log/LogAccOrders.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"
#include "support/TestSupport.h"
#include "Log/OrderLogDecoder.h"

using vxtest::TempDir;

namespace {

// A binding only as the log sees it: the user id of the file name.
class Owner : public TradeBase {
public:
    // "u7" is the user id that filePath() and the hand-built file names expect, so it must stay in
    // step with them.
    Owner() : TradeBase(nullptr, "u7", "", "") {}
    std::shared_ptr<TradeBase> getSelf() override { return nullptr; }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
};

// Clears the whole array, then copies at most N bytes. A shorter text therefore ends in a zero,
// while a text of N bytes or more fills the field with no terminator, which everyKind() uses for
// its full InstrumentID.
template <size_t N>
void put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N));
}

// The trades built here differ only in TradeID, so a test can tell records apart by that one
// field. Members not set here stay zero and must come back as empty texts or zero flags.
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

// A file that does not exist gives an empty string, so the caller's comparison fails instead of
// throwing. Binary mode keeps the record bytes as they are.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The local date as one number: for 12 June 2024 tm_year is 124 and tm_mon is 5, so 2024 * 10000 +
// 6 * 100 + 12 = 20240612.
int32_t today() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Points the shared path settings at a temporary data root once for the suite. Before each test it
// clears the account's log folder, and after each test it puts the timing settings back, so tests
// cannot affect one another through either.
class LogAccOrdersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, so the folder object outlives this function: PathConfig keeps using the path in
        // the tests that follow.
        static TempDir data;
        // Set before the PathConfig calls so that they already find the temporary folder in the
        // environment.
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"acc7"));
    }
    void SetUp() override {
        m_saved = TimingProfile::getInstance();
        // Most tests here write the same file name. A file left by an earlier test would be
        // appended to, and the comparisons of whole file contents would fail.
        std::filesystem::remove_all(PathConfig::getInstance().dirAccLogA());
    }
    void TearDown() override { TimingProfile::getInstance() = m_saved; }

    // The name is made from the user id, the day and the suffix _1, for example
    // Orders_u7_20240612_1. Tests that supply their own date build the name themselves.
    static std::string filePath() {
        return fmt::format("{}/Orders_u7_{}_1", PathConfig::getInstance().dirAccLogA(), today());
    }

    // Each log is given this object's address. As a fixture member it outlives the logs, which are
    // local to the test bodies, including their destructors.
    Owner owner;

private:
    TimingProfile m_saved;
};

}  // namespace

TEST_F(LogAccOrdersTest, TradeRecordHasKindTimeFieldsAndEndMarker) {
    LogAccOrders log(&owner);
    // The record's clock: time() reads a coarser one that may still show the
    // previous second.
    auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Taken before the append and compared with a second reading after it, so the stored time is
    // bracketed without assuming that both fall in the same second.
    const int64_t before = seconds();
    log.logRtnTrade(trade("T1"));
    const std::string b = log.pendingBytes();
    // An assertion that stops the test, because the lines below read the kind byte and the eight
    // time bytes directly.
    ASSERT_GT(b.size(), 9u);
    EXPECT_EQ(b[0], 3);
    int64_t at = 0;
    // The time starts at offset 1, right after the kind byte, so it is not aligned and is copied
    // out instead of being read through a pointer.
    std::memcpy(&at, b.data() + 1, 8);
    EXPECT_GE(at, before);
    EXPECT_LE(at, seconds());
    // Cuts off the frame: 1 kind byte and 8 time bytes in front, 2 marker bytes behind, 11 in all.
    std::string fields = b.substr(9, b.size() - 11);
    // Lengths are given because a string built from a bare literal would stop at the first zero.
    // The 13 bytes are "u7" and its zero (3), "rb2410" and its zero (7) and three empty texts (3).
    // After the trade id come the direction, two more empty texts, then the offset and hedge
    // flags.
    std::string expected = std::string("u7\0rb2410\0\0\0\0", 13) + std::string("T1\0", 3) + "0" + std::string("\0\0", 2) +
                           "01";
    double price = 3500.5;
    int32_t volume = 3, seq = 77;
    // Numbers are stored as their raw bytes in the machine's own order, with no padding between
    // them: 8 for the price, 4 for the volume.
    expected.append(reinterpret_cast<const char*>(&price), 8);
    expected.append(reinterpret_cast<const char*>(&volume), 4);
    // The literal is split on purpose. Written as one, the escape \0 would also swallow the 0 of
    // "09" as an octal digit and the time would lose its first character. Each half is 8
    // characters and a zero, 18 together.
    expected += std::string("20240612\0" "09:00:01\0", 18);
    // Two one-byte flags that trade() leaves unset; they are written as zero bytes, not skipped.
    expected += std::string("\0\0", 2);
    expected.append(reinterpret_cast<const char*>(&seq), 4);
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(b.substr(b.size() - 2), "\xF2\xF1");
}

// A field filled to its last byte has no terminator: written whole, then a zero.
TEST_F(LogAccOrdersTest, FullTextFieldIsWrittenWholeThenAZero) {
    LogAccOrders log(&owner);
    CTP_677::CThostFtdcTradeField t = trade("T");
    // Overwrites the terminator that trade() left, so the writer has to stop at the size of the
    // field and not at a zero.
    std::memset(t.InvestorID, 'I', sizeof t.InvestorID);
    log.logRtnTrade(t);
    const std::string b = log.pendingBytes();
    EXPECT_EQ(b.substr(9, sizeof t.InvestorID + 1), std::string(sizeof t.InvestorID, 'I') + '\0');
    // The next field starts directly after the added zero, which shows that no byte of the
    // neighbouring member was read into the first text.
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
    // Ten one-byte flags; the numbers below are one 8-byte price and five 4-byte integers, 28
    // bytes. With a StatusMsg of 12 bytes in UTF-8 the texts take 3 + 10 + 13 + 4 = 30, so the
    // record is 1 + 8 + 30 + 10 + 28 + 2 = 79 bytes.
    const size_t flags = 2 + 2 + 1 + 2 + 1 + 2;
    const size_t numbers = 8 + 4 + 4 + 4 + 4 + 4;
    EXPECT_EQ(b.size(), 1 + 8 + texts + flags + numbers + 2);
    // AccountID is the last field, so its text and zero stand just before the two marker bytes.
    EXPECT_EQ(b.substr(b.size() - 2 - 4, 4), std::string("acc\0", 4));
}

TEST_F(LogAccOrdersTest, FirstFlushWritesTheHeaderASecondOneAppends) {
    LogAccOrders log(&owner);
    log.logRtnTrade(trade("T1"));
    // Copied before the flush, which empties the buffer; this copy is what the file is compared
    // with.
    const std::string first = log.pendingBytes();
    log.flush();
    EXPECT_EQ(log.pendingBytes(), "");
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + first);
    log.logRtnTrade(trade("T2"));
    const std::string second = log.pendingBytes();
    log.flush();
    // The four header bytes stand once at the front; the second flush adds only its record.
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + first + second);
}

TEST_F(LogAccOrdersTest, WriteTimerFlushesWithoutBeingAsked) {
    // Changed before the log is built, so the short delay is in force however early the log reads
    // it. TearDown() restores the old value.
    TimingProfile::getInstance().orderLogWriteDelay = std::chrono::milliseconds(30);
    LogAccOrders log(&owner);
    log.logRtnTrade(trade("T1"));
    // One deadline serves both waits. A timer that never fires then fails the test after five
    // seconds instead of hanging it, and the steady clock is not moved by changes to the system
    // time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(filePath()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(std::filesystem::exists(filePath()));
    // The file can appear before the log has let go of the records, so its existence alone does
    // not show that the write is complete.
    while (log.pendingBytes() != "" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(log.pendingBytes(), "");
}

TEST_F(LogAccOrdersTest, DestroyedLogWritesWhatItHeld) {
    std::string held;
    {
        // The inner scope makes the destructor run before the file is read; no flush is called
        // here.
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
    // A folder at the file's own path makes opening it for writing fail whatever the user's
    // rights, and this call also creates the log folder above it.
    std::filesystem::create_directories(filePath());  // a folder where the file goes
    log.logRtnTrade(trade("T1"));
    log.flush();
    const std::string kept = log.pendingBytes();
    EXPECT_NE(kept, "");
    std::filesystem::remove(filePath());
    log.logRtnTrade(trade("T2"));
    const std::string both = log.pendingBytes();
    // The kept bytes must be an exact prefix, so the failed flush neither changed them nor let the
    // newer record go in front.
    EXPECT_EQ(both.substr(0, kept.size()), kept);
    log.flush();
    EXPECT_EQ(readFile(filePath()), std::string("\x01\0\0\0", 4) + both);
}

TEST(LogBuffersTest, RecordsStraddleBlocksAndAFullBlockLeavesAnEmptyTail) {
    TempDir dir;
    // For a block of 4096 bytes these are the three edge cases: 4096 fills it exactly, 4095 leaves
    // one byte so that "b" and "c" land in different blocks, and 4097 has already begun a second
    // block.
    for (size_t first : {size_t{4096}, size_t{4095}, size_t{4097}}) {
        SCOPED_TRACE(first);
        LogBuffers chain;
        std::string a(first, 'a');
        chain.addData(a.data(), a.size());
        chain.addData("bc", 2);
        EXPECT_EQ(chain.bytes(), a + "bc");
        // Each pass uses its own name, since a second save to the same file would append without a
        // header. save() adds the suffix _1 to the name.
        EXPECT_TRUE(chain.save(dir.str(), "chain" + std::to_string(first)));
        EXPECT_TRUE(chain.empty());
        EXPECT_EQ(readFile(dir.str() + "/chain" + std::to_string(first) + "_1"), std::string("\x01\0\0\0", 4) + a + "bc");
    }
    LogBuffers exact;
    std::string block(LogBuffers::kBlockSize, 'x');
    exact.addData(block.data(), block.size());
    // A chain filled exactly to the end of a block still holds data and must not report itself
    // empty.
    EXPECT_FALSE(exact.empty());
    EXPECT_EQ(exact.bytes(), block);
    // A null pointer with length zero is accepted and changes nothing, even with the last block
    // full.
    exact.addData(nullptr, 0);
    EXPECT_EQ(exact.bytes(), block);
}

namespace {

using vxtest::OrderLogDecoder;
using Fields = std::vector<std::string>;
// Built by count, because a string made from the literal "\0" would be empty and so look like a
// blank text.
const std::string z(1, '\0');  // a zero flag byte as the decoder shows it

// One record of every kind, appended as the account's senders and the
// binding's callbacks do, with the fields the decoder must give back.
struct KindCase {
    int kind;
    // The lambdas capture their structures by value, so a case stays usable after the block that
    // filled them has ended.
    std::function<void(LogAccOrders&)> append;
    Fields expected;
};

// Ten cases for kinds 0 to 8, with kind 5 twice: once with a record and an error, once with null
// for both. In the expected lists z is a flag left unset, "" an empty text, and "0" either a flag
// holding that character or a number that is zero.
std::vector<KindCase> everyKind() {
    std::vector<KindCase> cases;
    {
        CTP_677::CThostFtdcInputOrderField r{};
        put(r.InvestorID, "u7");
        put(r.InstrumentID, "rb2410");
        put(r.OrderRef, "12");
        put(r.UserID, "u7");
        r.OrderPriceType = '2';
        r.Direction = '1';
        // The two combined flags are recorded as one byte each: the next case leaves them blank
        // and expects z, where a text would give "".
        put(r.CombOffsetFlag, "3");
        put(r.CombHedgeFlag, "1");
        r.LimitPrice = 3501.5;
        r.VolumeTotalOriginal = 4;
        r.TimeCondition = '3';
        r.VolumeCondition = '1';
        r.ContingentCondition = '1';
        r.RequestID = 9;
        put(r.AccountID, "acc");
        cases.push_back({0, [r](LogAccOrders& l) { l.logInsertOrder(r, -2); },
                         {"u7", "rb2410", "12", "u7", "2", "1", "3", "1", "3501.5", "4", "3", "1", "1", "9", "acc",
                          "-2", "0"}});
    }
    {
        TradeAsset::CThostFtdcInputOrderFieldEx r{};
        put(r.Order.InstrumentID, std::string(31, 'i'));  // the older field, full
        r.Order.Direction = '0';
        // A very large negative price shows that the double is stored in full and not narrowed or
        // turned into fixed decimals.
        r.Order.LimitPrice = -1e300;
        put(r.Text, std::string(63, 'p'));
        cases.push_back({1, [r](LogAccOrders& l) { l.logInsertAssetOrder(r, -5); },
                         {"", std::string(31, 'i'), "", "", z, "0", z, z, "-1e+300", "0", z, z, z, "0", "",
                          std::string(63, 'p'), "-5"}});
    }
    // Declared outside a block because kind 8 logs the same order again as a query answer.
    CTP_677::CThostFtdcOrderField order{};
    put(order.InvestorID, "u7");
    put(order.InstrumentID, "m2409-C-3000");
    // The leading spaces are part of the id and must come back untrimmed.
    put(order.OrderSysID, "  1234");
    order.OrderStatus = '0';
    put(order.StatusMsg, "全部成交");
    order.VolumeTraded = 2;
    order.BrokerOrderSeq = 31;
    const Fields orderFields = {"u7", "m2409-C-3000", "", "", z, z, z, z, "0", "0", z, "", z, z, "0", "", "",
                                z, "  1234", "0", z, "2", "0", "", "", "", "全部成交", "31", ""};
    cases.push_back({2, [order](LogAccOrders& l) { l.logRtnOrder(order); }, orderFields});
    {
        const auto t = trade("T5");
        cases.push_back({3, [t](LogAccOrders& l) { l.logRtnTrade(t); },
                         {"u7", "rb2410", "", "", "", "T5", "0", "", "", "0", "1", "3500.5", "3", "20240612",
                          "09:00:01", z, z, "77"}});
    }
    {
        CTP_677::CThostFtdcInputOrderActionField r{};
        put(r.InvestorID, "u7");
        r.OrderActionRef = 5;
        put(r.OrderRef, "12");
        r.RequestID = 10;
        put(r.ExchangeID, "SHFE");
        put(r.OrderSysID, "  1234");
        r.ActionFlag = '0';
        // Negative, so that a reader or writer treating the volume as unsigned would be caught.
        r.VolumeChange = -1;
        put(r.InstrumentID, "rb2410");
        cases.push_back({4, [r](LogAccOrders& l) { l.logCancelOrder(r, 0); },
                         {"u7", "5", "12", "10", "SHFE", "  1234", "0", "0", "-1", "", "rb2410", "0"}});
    }
    {
        CTP_677::CThostFtdcInvestorPositionField r{};
        put(r.InstrumentID, "rb2410");
        r.PosiDirection = '2';
        r.Position = 7;
        r.TodayPosition = 3;
        r.UseMargin = 1234.25;
        put(r.ExchangeID, "SHFE");
        CThostFtdcRspInfoField info{};
        info.ErrorID = 3;
        put(info.ErrorMsg, "bad");
        // The answer's tail follows the record's own fields: error id 3, text "bad", request id 4,
        // and the last flag as 0 for false. The pointers lead to the lambda's own copies, which
        // live as long as the case.
        cases.push_back({5, [r, info](LogAccOrders& l) { l.logRspQryPosition(&r, &info, 4, false); },
                         {"rb2410", "", "2", z, z, "0", "7", "0", "0", "0", "0", "0", "0", "0", "0", "1234.25", "0",
                          "0", "0", "0", "3", "SHFE", "", "3", "bad", "4", "0"}});
    }
    // Answers without a record or an error record read as blank.
    cases.push_back({5, [](LogAccOrders& l) { l.logRspQryPosition(nullptr, nullptr, 6, true); },
                     {"", "", z, z, z, "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                      "0", "", "", "0", "", "6", "1"}});
    {
        CTP_677::CThostFtdcInvestorPositionDetailField r{};
        put(r.InstrumentID, "rb2410");
        put(r.TradeID, "T5");
        r.Volume = 2;
        r.OpenPrice = 3400;
        put(r.CombInstrumentID, "SP rb2410&rb2501");
        r.CloseAmount = 0.5;
        // With a null error record the tail still has all four fields: 0, an empty text, then
        // request 7 and 1 for true.
        cases.push_back({6, [r](LogAccOrders& l) { l.logRspQryPositionDetail(&r, nullptr, 7, true); },
                         {"rb2410", "", z, z, "", "T5", "2", "3400", z, "SP rb2410&rb2501", "", "0", "0", "0",
                          "0", "0", "0.5", "0", "", "7", "1"}});
    }
    {
        CTP_677::CThostFtdcInvestorPositionCombineDetailField r{};
        put(r.ComTradeID, "C1");
        put(r.InstrumentID, "m2409");
        r.LegID = 1;
        r.LegMultiple = 1;
        r.TotalAmt = 2;
        r.TradeGroupID = 8;
        cases.push_back({7, [r](LogAccOrders& l) { l.logRspQryPositionCombineDetail(&r, nullptr, 8, true); },
                         {"", "", "", "C1", "", "m2409", z, z, "2", "1", "1", "", "8", "0", "", "8", "1"}});
    }
    {
        CThostFtdcRspInfoField info{};
        info.ErrorID = 0;
        // A query answer repeats the 29 fields of kind 2 and adds the four of the tail, so a
        // change to the order layout has to show in both kinds.
        Fields f = orderFields;
        f.insert(f.end(), {"0", "", "11", "1"});
        cases.push_back({8, [order, info](LogAccOrders& l) { l.logRspQryOrder(&order, &info, 11, true); }, f});
    }
    return cases;
}

}  // namespace

// Every kind goes to the file and comes back field by field, nothing left over.
TEST_F(LogAccOrdersTest, EveryKindIsWrittenAndReadBackExactly) {
    const auto cases = everyKind();
    std::string appended;
    {
        LogAccOrders log(&owner);
        for (const auto& c : cases) c.append(log);
        appended = log.pendingBytes();
        log.flush();
    }
    const std::string file = readFile(filePath());
    // Compared after the log is destroyed, so this also shows that the destructor adds nothing
    // once a flush has emptied the buffer.
    EXPECT_EQ(file, std::string("\x01\0\0\0", 4) + appended);
    const auto records = OrderLogDecoder::file(file);
    ASSERT_TRUE(records);
    // Stops the test on a wrong count, since the loop indexes the records by case number.
    ASSERT_EQ(records->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*records)[i].kind, cases[i].kind);
        EXPECT_EQ((*records)[i].fields, cases[i].expected);
    }
}

// Records buffered on one day and flushed on the next go to the new day's file.
TEST_F(LogAccOrdersTest, FlushAfterMidnightWritesTheNewDatesFile) {
    // Declared before the log, so it is destroyed after it and the date source stays valid during
    // the log's last write. Atomic, because the write timer may ask for the date while the test
    // changes it.
    std::atomic<int32_t> date{20240611};
    LogAccOrders log(&owner);
    log.setDateSource([&] { return date.load(); });
    const std::string folder = PathConfig::getInstance().dirAccLogA();
    log.logRtnTrade(trade("T1"));
    log.flush();
    log.logRtnTrade(trade("T2"));
    const std::string late = log.pendingBytes();
    date = 20240612;
    // The date is asked for when writing, not when appending: T2 was buffered under 20240611 but
    // goes to the file of 20240612, which gets its own header.
    log.flush();
    const auto first = OrderLogDecoder::file(readFile(folder + "/Orders_u7_20240611_1"));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    // Field 5 of a trade record is the TradeID, after the investor, the instrument and three texts
    // that are empty here.
    EXPECT_EQ((*first)[0].fields[5], "T1");
    EXPECT_EQ(readFile(folder + "/Orders_u7_20240612_1"), std::string("\x01\0\0\0", 4) + late);
}

// An account log folder that cannot be created keeps every record; once it can,
// the next flush writes old and new in order. Producers never wait on the file.
TEST_F(LogAccOrdersTest, UnwritableFolderLosesNothing) {
    const std::string folder = PathConfig::getInstance().dirAccLogA();
    std::filesystem::remove_all(folder);
    std::ofstream(folder).put('x');  // a file where the folder goes
    LogAccOrders log(&owner);
    // A record with a two-character id takes 68 bytes: 11 of frame and 57 of fields. Ids A0 to
    // A299 give 10 * 68 + 90 * 69 + 200 * 70 = 20890 bytes.
    for (int i = 0; i < 300; ++i) log.logRtnTrade(trade(fmt::format("A{}", i)));  // beyond one block
    log.flush();
    log.logRtnTrade(trade("B"));
    // The second failure in a row matters: records already kept once must be joined with the newer
    // one and kept again without changing order.
    log.flush();
    const std::string kept = log.pendingBytes();
    std::filesystem::remove(folder);
    log.logRtnTrade(trade("C"));
    log.flush();
    EXPECT_EQ(log.pendingBytes(), "");
    const auto records = OrderLogDecoder::file(readFile(filePath()));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 302u);
    EXPECT_EQ((*records)[0].fields[5], "A0");
    EXPECT_EQ((*records)[299].fields[5], "A299");
    EXPECT_EQ((*records)[300].fields[5], "B");
    EXPECT_EQ((*records)[301].fields[5], "C");
    // Confirms that the kept data really spanned more than one block, so the test still means
    // something if the block size changes.
    EXPECT_GT(kept.size(), LogBuffers::kBlockSize);
}

// Records appended from several threads while flushes run are each whole and
// none is lost or written twice.
TEST_F(LogAccOrdersTest, ConcurrentAppendsAndFlushesKeepEveryRecordWhole) {
    constexpr int kThreads = 4, kEach = 500;
    {
        // The scope ends before the file is read, so the destructor has written whatever the
        // twenty flushes left behind.
        LogAccOrders log(&owner);
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&log, t] {
                // The id carries the thread and its running number, for example "2-17", which lets
                // the check below rebuild each thread's sequence.
                for (int i = 0; i < kEach; ++i) log.logRtnTrade(trade(fmt::format("{}-{}", t, i)));
            });
        for (int i = 0; i < 20; ++i) log.flush();
        // The producers hold a reference to the log, so they must finish before it is destroyed.
        for (auto& p : producers) p.join();
    }
    const auto records = OrderLogDecoder::file(readFile(filePath()));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), size_t{kThreads * kEach});
    // Holds the number expected next from each thread. Threads may interleave freely in the file,
    // but a lost, repeated or swapped record breaks its own thread's count: "2-17" is accepted
    // only when next[2] is 17.
    std::vector<int> next(kThreads, 0);
    for (const auto& r : *records) {
        const auto dash = r.fields[5].find('-');
        const int t = std::stoi(r.fields[5].substr(0, dash));
        EXPECT_EQ(std::stoi(r.fields[5].substr(dash + 1)), next[t]++);  // each thread's records in order
    }
}

TEST(LogBuffersTest, TakeFromKeepsOlderRecordsFirst) {
    LogBuffers older, newer;
    const std::string a(5000, 'a'), b(4100, 'b');
    newer.addData(a.data(), a.size());
    older.takeFrom(newer);  // an empty chain takes the blocks themselves
    EXPECT_EQ(older.bytes(), a);
    EXPECT_TRUE(newer.empty());
    newer.addData(b.data(), b.size());
    // This time the receiving chain already has data, so the taken bytes must follow its own.
    older.takeFrom(newer);
    EXPECT_EQ(older.bytes(), a + b);
    EXPECT_TRUE(newer.empty());
    // A chain whose blocks were taken must still accept new data and hold nothing of the old.
    newer.addData("c", 1);
    EXPECT_EQ(newer.bytes(), "c");
}

// A write that fails (a full disk) keeps the chain for the next save and
// answers false; the next save writes the records once.
TEST(LogBuffersTest, FailedWriteKeepsTheRecordsForTheNextSave) {
    TempDir dir;
    const std::string path = dir.str() + "/full_1";
    // The link stands at the name save() will open, "full" with _1 added. Opening /dev/full works
    // but writing to it reports a full disk, so the failure comes at the write and not at the
    // open.
    ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
    LogBuffers chain;
    const std::string a(5000, 'a');
    chain.addData(a.data(), a.size());
    EXPECT_FALSE(chain.save(dir.str(), "full"));
    EXPECT_EQ(chain.bytes(), a);
    // Removes only the link, so the next save creates an ordinary file at that path.
    std::filesystem::remove(path);
    chain.addData("b", 1);
    EXPECT_TRUE(chain.save(dir.str(), "full"));
    EXPECT_TRUE(chain.empty());
    // One header and one copy of the first 5000 bytes: the failed attempt left no trace in the
    // result.
    EXPECT_EQ(readFile(path), std::string("\x01\0\0\0", 4) + a + "b");
}
