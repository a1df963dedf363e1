#include <gtest/gtest.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "support/TestSupport.h"

namespace {

std::vector<uint32_t> ids(const std::vector<MsgDelivery>& ds) {
    std::vector<uint32_t> out;
    for (const auto& d : ds) out.push_back(d.id);
    return out;
}

}  // namespace

TEST(CompanyMsgCenter, CoalescesIdsUntilTheUiTakesThem) {
    CompanyMsgCenter hub;
    int wakes = 0;
    hub.setWakeUp([&] { ++wakes; });
    hub.post(4104);
    hub.post(4104);
    hub._post(1031);
    hub._post(1031);
    hub._post(1032);
    EXPECT_EQ(ids(hub.takePending()), (std::vector<uint32_t>{4104, 1031, 1032}));
    EXPECT_EQ(wakes, 3);
    // Taken: the same ids queue again.
    hub.post(4104);
    EXPECT_EQ(ids(hub.takePending()), (std::vector<uint32_t>{4104}));
}

TEST(CompanyMsgCenter, AccountEventsCoalescePerAccount) {
    CompanyMsgCenter hub;
    hub.post(1051, MsgAccKey{1, 7});
    hub.post(1051, MsgAccKey{1, 7});
    hub.post(1051, MsgAccKey{1, 8});
    hub.post(1051, MsgAccKey{2, 7});
    auto got = hub.takePending();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].acc, (MsgAccKey{1, 8}));
    EXPECT_EQ(got[2].acc, (MsgAccKey{2, 7}));
}

// Rate answers carry their record: two answers of one account both arrive, and
// a pending coalesced event of the same id does not swallow them.
TEST(CompanyMsgCenter, EventsWithAPayloadAreEachDelivered) {
    CompanyMsgCenter hub;
    auto first = std::make_shared<const int>(1);
    auto second = std::make_shared<const int>(2);
    hub.post(1035, MsgAccKey{1, 7});
    hub.postAccEvent(1035, MsgAccKey{1, 7}, first);
    hub.postAccEvent(1035, MsgAccKey{1, 7}, second);
    hub.postAccEvent(1035, MsgAccKey{1, 7}, nullptr);
    auto got = hub.takePending();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].payload, first);
    EXPECT_EQ(got[2].payload, second);
    EXPECT_EQ(got[3].payload, nullptr);
}

TEST(CompanyMsgCenter, TextsAreNeverCoalescedAndForeignAppIdsAreRefused) {
    CompanyMsgCenter hub;
    vxtest::AssertCounter asserts;
    hub.postText(L"12");
    hub.postText(L"12");
    hub.post(4200);  // not an application id
    hub.post(1031);
    EXPECT_EQ(asserts.delta(), 2u);
    auto got = hub.takePending();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0].text && got[1].text);
    EXPECT_EQ(*got[1].text, L"12");
}

TEST(CompanyMsgCenter, NothingQueuesAfterStop) {
    CompanyMsgCenter hub;
    hub._post(1031);
    hub.stop();
    hub._post(1032);
    EXPECT_TRUE(hub.takePending().empty());
}
