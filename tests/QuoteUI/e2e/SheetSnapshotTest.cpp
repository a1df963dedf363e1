// A block of 5,000 instruments in the quote sheet against the simulated quote
// server: loading it asks the server for a snapshot of every instrument once,
// in frames of at most 267 instruments (8-character codes), and only the rows
// in view (and the one above) are registered for push quotes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "tests/QuoteUI/QuoteSheetFixture.h"
#include "tests/VXQuotation/Vexo/e2e/SimQuoteLink.h"

namespace {

constexpr int32_t kSimMarket = 1;

class SheetSnapshotTest : public quotesheet::QuoteSheetTest {
protected:
    void SetUp() override {
        QuoteSheetTest::SetUp();
        TimingProfile& t = TimingProfile::getInstance();
        saved = t;
        t.quoteRequestTimeout = std::chrono::milliseconds(2000);
        sim = std::make_unique<vxsim::SimQuoteServer>(market);
        ASSERT_TRUE(sim->start());
        ASSERT_TRUE(quotesim::connectFacade(dir.str(), *sim));
    }
    void TearDown() override {
        QuoteServer& main = VXQuotation::getInstance().getQuoteServer();
        main.getPushServer().stopAndWait();
        main.stopAndWait();
        sim.reset();
        TimingProfile::getInstance() = saved;
        QuoteSheetTest::TearDown();
    }

    // The instruments each snapshot frame since request `from` asks for, by
    // frame, for the codes that start with prefix.
    std::vector<std::vector<std::string>> snapshotFrames(size_t from, const std::string& prefix) const {
        std::vector<std::vector<std::string>> frames;
        for (const std::string& p : sim->payloadsSince(QFT_TemplateData, from)) {
            if (!p.starts_with("1=10|")) continue;
            std::vector<std::string> codes;
            for (size_t at = p.find("|4="); at != std::string::npos; at = p.find("|4=", at + 3))
                codes.push_back(p.substr(at + 3, p.find('|', at + 3) - at - 3));
            if (!codes.empty() && codes.front().starts_with(prefix)) frames.push_back(std::move(codes));
        }
        return frames;
    }

    TimingProfile saved;
    vxsim::SimMarket market{11};
    std::unique_ptr<vxsim::SimQuoteServer> sim;
};

TEST_F(SheetSnapshotTest, AFiveThousandInstrumentBlockAsksForEachInstrumentOnce) {
    std::vector<CodeKey> keys;
    for (int i = 0; i < 5000; ++i) keys.push_back(addQuoteRecord(kSimMarket, fmt::format("f{:07}", i), L"品种"));
    block(L"T_5000", keys);
    const size_t before = sim->requestCount(QFT_TemplateData);
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setRect(RECT{0, 0, 900, 10 * sheet.getRowHeight(0)});
    sheet.setBlockId(L"T_5000");
    ASSERT_EQ(sheet.getRowCount(), 5000);

    std::vector<std::vector<std::string>> frames;
    auto asked = [&] {
        size_t n = 0;
        for (const auto& f : (frames = snapshotFrames(before, "f"))) n += f.size();
        return n;
    };
    ASSERT_TRUE(quotesim::waitUntil([&] { return asked() >= 5000; })) << asked();
    std::map<std::string, int> times;
    for (const auto& f : frames) {
        EXPECT_LE(f.size(), 267u);
        for (const std::string& code : f) ++times[code];
    }
    EXPECT_EQ(frames.size(), 19u);  // 18 full frames of 267, the rest in one more
    ASSERT_EQ(times.size(), 5000u);
    for (const auto& [code, n] : times) EXPECT_EQ(n, 1) << code;

    // Push quotes only for the ten rows in view and the one below them.
    std::set<vxsim::SimQuotePush::Instrument> inView;
    for (int i = 0; i <= 10; ++i) inView.emplace(kSimMarket, fmt::format("f{:07}", i));
    EXPECT_EQ(sheet.getRegKeys().size(), inView.size());
    EXPECT_TRUE(quotesim::waitUntil([&] { return sim->push().registered() == inView; }));

    // Shown again while the snapshots are awaited, the block asks for nothing more.
    const size_t again = sim->requestCount(QFT_TemplateData);
    sheet.clearBlock();
    sheet.setBlockId(L"T_5000");
    EXPECT_TRUE(quotesim::waitUntil([&] { return sim->requestCount(QFT_TemplateData) > again; }));
    EXPECT_TRUE(snapshotFrames(again, "f").empty());
}

}  // namespace
