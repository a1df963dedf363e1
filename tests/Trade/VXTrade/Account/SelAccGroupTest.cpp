// The handle on an account or group: its key, the casts to the concrete kinds,
// events keyed by the object, and the id and name cells of the report grids.

#include <gtest/gtest.h>

#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"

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
    acc->postEvent(1070);
    acc->postEvent(1070);
    group->postEvent(1070);
    acc->postEvent(1056);
    std::vector<std::pair<uint32_t, MsgAccKey>> got;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) got.emplace_back(d.id, d.acc);
    const std::vector<std::pair<uint32_t, MsgAccKey>> expected{
        {1070, {1, 7}}, {1070, {2, 9}}, {1056, {1, 7}}};
    EXPECT_EQ(got, expected);

    EXPECT_EQ(acc->getMoneyValue(AccAndGroupBase::kFieldID, false).getUInt64(), 7u);
    EXPECT_EQ(std::wstring(acc->getMoneyValue(AccAndGroupBase::kFieldShowName, false).getWText()), L"8001(A)");
    EXPECT_EQ(std::wstring(group->getMoneyValue(AccAndGroupBase::kFieldShowName, false).getWText()), L"组");
    EXPECT_TRUE(acc->getMoneyValue(99999, false).isEmpty());
}

}  // namespace
