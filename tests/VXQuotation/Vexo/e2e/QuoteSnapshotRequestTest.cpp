// Snapshot requests against the simulated server: a long list goes out in
// frames that close past 4000 bytes, and the guard keeps a repeated request
// from asking again for what is still awaited.

#include <fmt/format.h>

#include "Include/VXTiming.h"
#include "QuoteServerFixture.h"

using namespace quotetest;

namespace {

// Keys of 8-character codes: "|3=1|4=" plus the code is 15 bytes a key.
std::vector<CodeKey> unknownKeys(size_t n, char prefix) {
    std::vector<CodeKey> keys;
    for (size_t i = 0; i < n; ++i)
        keys.push_back(CodeInfos::getInstance().getVXCodeKey(kMarket, fmt::format("{}{:07}", prefix, i)));
    return keys;
}

// Snapshot requests since request number `from` that ask for codes starting
// with `prefix`, or for nothing at all. Other requests of the connection (the
// quotation's own snapshot reads) may arrive in between, so the tests pick
// their frames by content rather than by count.
std::vector<std::string> snapshotFrames(const vxsim::SimQuoteServer& sim, size_t from, char prefix) {
    std::vector<std::string> frames;
    for (std::string& p : sim.payloadsSince(QFT_TemplateData, from))
        if (p.starts_with("1=10|") && (p.find(std::string("|4=") + prefix) != std::string::npos || p.starts_with("1=10|2=0 ")))
            frames.push_back(std::move(p));
    return frames;
}

}  // namespace

TEST_F(QuoteServerTest, TheTwoHundredSixtySeventhInstrumentClosesAFrame) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    const size_t before = sim.requestCount(QFT_TemplateData);
    ASSERT_TRUE(server->requestDynData(unknownKeys(267 + 5, 'z')));
    // 10 + 267 × 15 = 4015 bytes: past 4000, so the rest goes in a second frame.
    std::vector<std::string> frames;
    ASSERT_TRUE(waitUntil([&] { return (frames = snapshotFrames(sim, before, 'z')).size() >= 2; }));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].substr(0, 14), "1=10|2=267|3=1");
    EXPECT_EQ(frames[1].substr(0, 14), "1=10|2=5  |3=1");
    EXPECT_EQ(frames[1].substr(frames[1].size() - 4), "|6=0");
}

TEST_F(QuoteServerTest, ARepeatedRequestWithinTheGuardAsksForNothing) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    const std::vector<CodeKey> keys = unknownKeys(3, 'y');  // never answered
    size_t before = sim.requestCount(QFT_TemplateData);
    ASSERT_TRUE(server->requestDynData(keys));
    ASSERT_TRUE(server->requestDynData(keys));
    std::vector<std::string> frames;
    ASSERT_TRUE(waitUntil([&] { return (frames = snapshotFrames(sim, before, 'y')).size() >= 2; }));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].substr(0, 14), "1=10|2=3  |3=1");
    EXPECT_EQ(frames[1], "1=10|2=0  |6=0");

    // Past the guard the awaited instruments are asked for again.
    TimingProfile::getInstance().quoteDynDataGuard = std::chrono::milliseconds(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    before = sim.requestCount(QFT_TemplateData);
    ASSERT_TRUE(server->requestDynData(keys));
    ASSERT_TRUE(waitUntil([&] { return !(frames = snapshotFrames(sim, before, 'y')).empty(); }));
    EXPECT_EQ(frames[0].substr(0, 14), "1=10|2=3  |3=1");
}

TEST_F(QuoteServerTest, AnAnsweredInstrumentMayBeAskedForAgainAtOnce) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    const std::vector<CodeKey> keys = {infos().getTradeCodeKey(kCodes[0])};
    ASSERT_TRUE(server->requestDynData(keys));
    ASSERT_TRUE(waitUntil([&] { return snapshot(kCodes[0]) != nullptr; }));
    const size_t before = sim.requestCount(QFT_TemplateData);
    ASSERT_TRUE(server->requestDynData(keys));
    std::vector<std::string> frames;
    ASSERT_TRUE(waitUntil([&] { return !(frames = snapshotFrames(sim, before, kCodes[0][0])).empty(); }));
    EXPECT_EQ(frames[0].substr(0, 14), "1=10|2=1  |3=1");
}

// A key without code text would end the server's reading of the frame at its
// "|4=" while the count promised more: it is left out, with a record, and the
// count says what the frame carries.
TEST_F(QuoteServerTest, AKeyWithoutCodeTextIsLeftOutAndNotCounted) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    const std::vector<CodeKey> keys = {infos().getVXCodeKey(kMarket, "w0000001"),
                                       CodeKey(std::make_shared<VXCodeKey>(kMarket, "")),
                                       infos().getVXCodeKey(kMarket, "w0000002")};
    const size_t before = sim.requestCount(QFT_TemplateData);
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(server->requestDynData(keys));
    EXPECT_EQ(asserts.delta(), 1u);
    std::vector<std::string> frames;
    ASSERT_TRUE(waitUntil([&] { return !(frames = snapshotFrames(sim, before, 'w')).empty(); }));
    EXPECT_EQ(frames[0], "1=10|2=2  |3=1|4=w0000001|3=1|4=w0000002|6=0");
}
