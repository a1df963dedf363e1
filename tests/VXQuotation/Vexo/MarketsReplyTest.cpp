// The markets reply (type 181): market and session-group records, the night
// session sent shifted by a day, and replies that do not fit.

#include <gtest/gtest.h>

#include "VXQuotation/Vexo/MarketsReply.h"
#include "tools/sim/quote/SimQuoteFiles.h"

namespace {

// Builds replies with the simulated server's catalogue and reads them back through
// MarketsReply::parse, so the writer and the reader are checked against each other. Each test
// fills its own catalogue and turns it into payload bytes, then looks at the parsed markets, their
// groups and the complete flag. No state is shared between tests.
vxsim::SimGroup group(std::vector<std::pair<uint16_t, uint16_t>> sessions) {
    vxsim::SimGroup g;
    g.code = "g";
    g.type = 100;
    g.sessions = std::move(sessions);
    return g;
}

std::optional<MarketsReply> parse(const std::string& payload) {
    return MarketsReply::parse(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<uint32_t>(payload.size()));
}

using Sessions = std::vector<QuoteGroupInfo::Range>;
// Expected times go through the same hhmm conversion, so the tables below can stay in clock
// notation.
QuoteGroupInfo::Range range(uint32_t open, uint32_t close) { return {hhmmToMinutes(open), hhmmToMinutes(close)}; }

// In the first case 2400 comes off every time: 4500 to 4700 becomes 2100 to 2300, and 5700 becomes
// 3300. The third case keeps 3300 to 3415, so a later session past 2400 does not by itself cause
// the shift.
TEST(MarketsReply, ANightSentPast2400ComesBackAndTimesUpTo2400StayAsSent) {
    const struct {
        std::vector<std::pair<uint16_t, uint16_t>> sent;
        Sessions stored;
    } cases[] = {
        {{{4500, 4700}, {5700, 5815}}, {range(2100, 2300), range(3300, 3415)}},
        {{{2401, 2500}}, {range(1, 100)}},
        {{{2100, 2400}, {3300, 3415}}, {range(2100, 2400), range(3300, 3415)}},
        {{{900, 1015}}, {range(900, 1015)}},
    };
    for (const auto& c : cases) {
        vxsim::SimCatalogue sim;
        sim.addMarket({2000, u"上期所", "SHFE", {group(c.sent)}}, {});
        const auto reply = parse(sim.marketsPayload());
        ASSERT_TRUE(reply && reply->complete);
        ASSERT_EQ(reply->markets.size(), 1u);
        EXPECT_EQ(reply->markets[0].groups[0]->getSessions(), c.stored) << c.sent[0].first;
    }
}

TEST(MarketsReply, MoreThanFourSessionsAreCutToFour) {
    vxsim::SimCatalogue sim;
    sim.addMarket({2000, u"上期所", "SHFE", {group({{900, 930}, {940, 1000}, {1010, 1030}, {1040, 1100}, {1110, 1130}})}},
                  {});
    const auto reply = parse(sim.marketsPayload());
    ASSERT_TRUE(reply && reply->complete);
    EXPECT_EQ(reply->markets[0].groups[0]->getSessions().size(), 4u);
}

TEST(MarketsReply, RecordsAndVersionsAreRead) {
    vxsim::SimCatalogue sim;
    // Two groups make the skip matter: the parser has to step over both to find the next market
    // record at the right offset.
    sim.addMarket({1, u"其他", "X", {group({{900, 1000}}), group({{900, 1000}})}}, {});  // not taken, skipped whole
    sim.addMarket({2100, u"大商所", "DCE", {group({{900, 1015}})}}, {});
    const auto reply = parse(sim.marketsPayload());
    ASSERT_TRUE(reply && reply->complete);
    ASSERT_EQ(reply->markets.size(), 1u);
    EXPECT_EQ(reply->markets[0].fields.id, 2100);
    EXPECT_EQ(reply->markets[0].fields.name, L"大商所");
    EXPECT_EQ(reply->markets[0].fields.code, "DCE");
    EXPECT_EQ(reply->markets[0].fields.marketStatus[0], 2);
    EXPECT_EQ(reply->version1, 7);
    EXPECT_EQ(reply->version2, 1);
}

// The complete flag is what separates a shortened list from a whole one, since both return a
// reply.
TEST(MarketsReply, AReplyCutInsideARecordKeepsTheMarketsBeforeIt) {
    vxsim::SimCatalogue sim;
    sim.addMarket({2000, u"上期所", "SHFE", {group({{900, 1015}})}}, {});
    sim.addMarket({2100, u"大商所", "DCE", {group({{900, 1015}})}}, {});
    const std::string whole = sim.marketsPayload();
    // Every cut: inside the head, a market record or a group record.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const auto reply = parse(whole.substr(0, cut));
        if (cut < MarketsReply::kHeadSize) {
            EXPECT_FALSE(reply) << cut;
            continue;
        }
        ASSERT_TRUE(reply) << cut;
        EXPECT_FALSE(reply->complete) << cut;
        // The first market takes one market record and one group record, so it appears once the
        // head and two records are there. The second never does, because each cut is shorter than
        // the whole.
        EXPECT_EQ(reply->markets.size(), cut >= MarketsReply::kHeadSize + 2 * MarketsReply::kRecordSize ? 1u : 0u)
            << cut;
    }
    EXPECT_TRUE(parse(whole)->complete);
}

TEST(MarketsReply, AnEmptyListIsCompleteWithItsVersions) {
    // No markets is a valid answer, distinct from a reply too short for its head.
    const auto reply = parse(vxsim::SimCatalogue().marketsPayload());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->complete);
    EXPECT_TRUE(reply->markets.empty());
    EXPECT_EQ(reply->version1, 7);
}

}  // namespace
