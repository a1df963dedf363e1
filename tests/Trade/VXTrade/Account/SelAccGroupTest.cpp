// The handle on an account or group: its key, the casts to the concrete kinds,
// events keyed by the object, and the id and name cells of the report grids.

#include <gtest/gtest.h>

#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "support/TestSupport.h"

namespace {

TEST(SelAccGroupTest, HandleKeyCastsEventsAndCells) {
    TradeServers::getInstance().setServers({});
    auto acc = std::make_shared<Account>(7, "8001", L"A", "pw");
    auto group = std::make_shared<AccGroup>(9, L"组", true);

    const SelAccGroup empty;
    const SelAccGroup onAcc(acc);
    const SelAccGroup onGroup(group);
    EXPECT_EQ(empty.getType(), 0);
    EXPECT_EQ(empty.getID(), 0u);
    EXPECT_TRUE(onAcc == SelAccGroupKey(1, 7));
    EXPECT_TRUE(onGroup == SelAccGroupKey(2, 9));
    EXPECT_FALSE(onGroup == SelAccGroupKey(1, 9));

    EXPECT_EQ(onAcc.get()->toAccount(), acc);
    EXPECT_EQ(onAcc.get()->toAccGroup(), nullptr);
    EXPECT_EQ(onGroup.get()->toAccGroup(), group);
    EXPECT_EQ(onGroup.get()->toAccount(), nullptr);

    // Coalesced per object and event id while pending.
    CompanyMsgCenter::getInstance().takePending();
    acc->postEvent(kMsgMoneyChanged);
    acc->postEvent(kMsgMoneyChanged);
    group->postEvent(kMsgMoneyChanged);
    acc->postEvent(kMsgPositionsChanged);
    std::vector<std::pair<uint32_t, MsgAccKey>> got;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) got.emplace_back(d.id, d.acc);
    const std::vector<std::pair<uint32_t, MsgAccKey>> expected{
        {kMsgMoneyChanged, {1, 7}}, {kMsgMoneyChanged, {2, 9}}, {kMsgPositionsChanged, {1, 7}}};
    EXPECT_EQ(got, expected);

    EXPECT_EQ(acc->getMoneyValue(AccAndGroupBase::kFieldID, false).getUInt64(), 7u);
    EXPECT_EQ(std::wstring(acc->getMoneyValue(AccAndGroupBase::kFieldShowName, false).getWText()), L"8001(A)");
    EXPECT_EQ(std::wstring(group->getMoneyValue(AccAndGroupBase::kFieldShowName, false).getWText()), L"组");
    EXPECT_TRUE(acc->getMoneyValue(99999, false).isEmpty());
}

// Events keyed by the handle: coalesced per object and id while pending,
// except the answers with a payload, which are each delivered; every delivery
// keeps its object alive until the UI took it.
TEST(SelAccGroupTest, HubEventsCarryTheObjectAndPayloadAnswersAreNeverCoalesced) {
    CompanyMsgCenter hub;
    std::weak_ptr<Account> gone;
    {
        auto acc = std::make_shared<Account>(7, "8001", L"", "pw");
        auto acc8 = std::make_shared<Account>(8, "8002", L"", "pw");
        auto group7 = std::make_shared<AccGroup>(7, L"组", true);  // same id, other kind
        gone = acc;
        hub.postAccGroupMsg(SelAccGroup(acc), kMsgOrdersChanged);
        hub.postAccGroupMsg(SelAccGroup(acc), kMsgOrdersChanged);
        hub.postAccGroupMsg(SelAccGroup(acc8), kMsgOrdersChanged);
        hub.postAccGroupMsg(SelAccGroup(group7), kMsgOrdersChanged);
        hub.postAccGroupEvent(SelAccGroup(acc), kMsgMaxOrderVolume, std::make_shared<const int>(3));
        hub.postAccGroupEvent(SelAccGroup(acc), kMsgMaxOrderVolume, std::make_shared<const int>(4));
    }
    EXPECT_FALSE(gone.expired());
    vxtest::AssertCounter asserts;
    hub.postAccGroupMsg(SelAccGroup(), kMsgOrdersChanged);
    hub.postAccGroupEvent(SelAccGroup(), kMsgMaxOrderVolume, nullptr);
    EXPECT_EQ(asserts.delta(), 2u);
    hub.onDefSelAccGroupChanged(SelAccGroup(gone.lock()));
    const std::vector<MsgDelivery> got = hub.takePending();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].acc, (MsgAccKey{1, 7}));
    EXPECT_EQ(got[1].acc, (MsgAccKey{1, 8}));
    EXPECT_EQ(got[2].acc, (MsgAccKey{2, 7}));
    EXPECT_EQ(got[0].accRef, gone.lock());
    EXPECT_EQ(got[3].id, 1034u);
    EXPECT_EQ(*std::static_pointer_cast<const int>(got[3].payload), 3);
    EXPECT_EQ(*std::static_pointer_cast<const int>(got[4].payload), 4);
    EXPECT_EQ(got[5].id, 1030u);
}

// Rate answers carry their record: two answers of one account both arrive, and
// a pending coalesced event of the same id does not swallow them.
TEST(SelAccGroupTest, PayloadEventsAreNotSwallowedByAPendingEventOfTheirId) {
    CompanyMsgCenter hub;
    auto acc = std::make_shared<Account>(7, "8001", L"", "pw");
    auto first = std::make_shared<const int>(1);
    auto second = std::make_shared<const int>(2);
    hub.postAccGroupMsg(SelAccGroup(acc), kMsgMarginRate);
    hub.postAccGroupEvent(SelAccGroup(acc), kMsgMarginRate, first);
    hub.postAccGroupEvent(SelAccGroup(acc), kMsgMarginRate, second);
    hub.postAccGroupEvent(SelAccGroup(acc), kMsgMarginRate, nullptr);
    const std::vector<MsgDelivery> got = hub.takePending();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].payload, first);
    EXPECT_EQ(got[2].payload, second);
    EXPECT_EQ(got[3].payload, nullptr);
}

}  // namespace
