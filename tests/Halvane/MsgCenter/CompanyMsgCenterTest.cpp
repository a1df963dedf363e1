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

// Account and group events are keyed by the account layer's objects: their
// coalescing is tested with real accounts and groups beside those classes.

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
