#pragma once
// An account group of two member accounts over the books' catalogue: the
// books' own account (id A) and a second one (id B > A), both members, with
// positions opened through each member's own books.

#include <algorithm>
#include <memory>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

namespace groups {

using namespace books;

class GroupTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        second = std::make_shared<Account>(AccountMgr::newAccID(), "u2", L"", "pw");
        AccountMgr::getInstance().addAcc(second, nullptr);
        group = std::make_shared<AccGroup>(L"一组");
        for (const auto& a : {account, second}) {
            a->setGroup(group);
            group->_addAcc0(a);
        }
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        for (const auto& a : {account, second}) {
            a->setLogined(false);
            a->setGroup(nullptr);
        }
        if (second) second->unregAll();
        group.reset();
        second.reset();
        CompanyMsgCenter::getInstance().takePending();
        BooksTest::TearDown();
    }

    // An opening fill of one member: its detail joins the member's positions.
    static void open(Account& a, const Trade& t) {
        auto& suit = a.positionSuit();
        auto trade = suit.trades().onTrade(tradeReport(t), nullptr);
        auto detail = suit.dposInfos().onOpenTraded(*trade);
        suit.positions().onOpenTraded(detail, static_cast<uint32_t>(t.volume));
    }
    static LocalPosInfoPtr pos(Account& a, const CodeKey& code, char dir = '0') {
        return a.positionSuit().positions().getPosInfo(PosKey(code, static_cast<DirectionType>(dir), HedgeType('1')));
    }

    // Ids of the events posted for the group since the last call.
    std::vector<uint32_t> groupEvents() {
        std::vector<uint32_t> ids;
        for (const auto& d : CompanyMsgCenter::getInstance().takePending())
            if (d.acc.kind == SelAccGroupKeyView::kGroup && d.acc.id == static_cast<int32_t>(group->getID()))
                ids.push_back(d.id);
        return ids;
    }
    static size_t count(const std::vector<uint32_t>& ids, uint32_t id) {
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }

    std::shared_ptr<Account> second;
    std::shared_ptr<AccGroup> group;
};

}  // namespace groups
