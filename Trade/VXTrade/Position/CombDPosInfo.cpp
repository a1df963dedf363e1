/*
 * Holds the two sides of one exchange combination as ordered sets of legs and derives volumes and
 * average prices from them on demand. The constructor fills one side, and addLeg brings the other
 * and marks the pair complete when both totals agree. Closes go through _onLegCloseTraded, which
 * refills the closed side from uncombined contracts where it can and otherwise shrinks the
 * opposite side to match.
 */
#include "Trade/VXTrade/Position/CombDPosInfo.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "VXQuotation/CodeInfos.h"

bool CombDPosInfo::LessLeg::operator()(const LegPtr& a, const LegPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return a < b;
    }
    // Instruments are ordered by address, so their order is consistent within a run but carries no
    // meaning. std::less is used because the built-in < does not guarantee a total order for
    // unrelated pointers.
    if (a->code.get() != b->code.get()) return std::less<const void*>()(a->code.get(), b->code.get());
    if (a->openDate != b->openDate) return a->openDate < b->openDate;
    return a->tradeID < b->tradeID;
}

CombDPosInfo::CombDPosInfo(int32_t accountId, const LegPtr& leg) : accountId_(accountId) {
    if (!leg) {
        VX_ASSERT_FAIL();
        return;
    }
    combTradeID = leg->combTradeID;
    if (leg->legId != 0) {
        b_.insert(leg);
        // The combination's direction is that of its first leg, and the second leg runs opposite,
        // so it is flipped: a second leg of '1' gives '0'.
        direction = static_cast<char>(leg->direction) == '1' ? '0' : '1';
    } else {
        a_.insert(leg);
        direction = static_cast<char>(leg->direction);
    }
    hedge = static_cast<char>(leg->hedge);
    code = CodeInfos::getInstance().getTradeCodeKey(std::string_view(leg->combCode));
}

std::shared_ptr<AccountBase> CombDPosInfo::getAccount() const {
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId_));
}

uint32_t CombDPosInfo::total(const Side& side) {
    uint32_t sum = 0;
    for (const LegPtr& leg : side) {
        if (!leg) {
            VX_ASSERT_FAIL();
            continue;
        }
        sum += leg->getVolume();
    }
    return sum;
}

uint32_t CombDPosInfo::calcPosVolA() const { return total(a_); }
uint32_t CombDPosInfo::calcPosVolB() const { return total(b_); }

// Spread price per combination: the price sums of both sides subtracted, over side A's volume. A
// holding 2 at 3500 and 1 at 3530 against B with 3 at 3400 gives (10530 - 10200) / 3 = 110.
double CombDPosInfo::average(bool positionPrice) const {
    if (!fullLegs_) return INVALID_VALUE;
    double sumA = 0;
    double sumB = 0;
    double volA = 0;
    for (const LegPtr& leg : a_) {
        if (!leg) continue;
        sumA += leg->getVolume() * (positionPrice ? leg->posPrice : leg->openPrice);
        volA += leg->getVolume();
    }
    for (const LegPtr& leg : b_)
        if (leg) sumB += leg->getVolume() * (positionPrice ? leg->posPrice : leg->openPrice);
    // Closes can empty side A without resetting fullLegs_, so a zero volume still has to be caught
    // here.
    return volA == 0 ? INVALID_VALUE : (sumA - sumB) / volA;
}

double CombDPosInfo::calcAvgOpenPrice() const { return average(false); }
double CombDPosInfo::calcAvgPosPrice() const { return average(true); }

// Expects to complete a pair: the leg's own side still empty, the other already filled. Departures
// are reported but the leg is inserted all the same, and fullLegs_ ends up true only when both
// totals match.
void CombDPosInfo::addLeg(const LegPtr& leg) {
    if (!leg) {
        VX_ASSERT_FAIL();
        return;
    }
    const uint32_t before = calcPosVolume();
    if (leg->legId != 0) {
        if (!b_.empty() || a_.empty()) VX_ASSERT_FAIL();
        if (!b_.insert(leg).second) VX_ASSERT_FAIL();
    } else {
        if (!a_.empty() || b_.empty()) VX_ASSERT_FAIL();
        if (!a_.insert(leg).second) VX_ASSERT_FAIL();
    }
    if (calcPosVolume() < before) VX_ASSERT_FAIL();
    if (calcPosVolA() == calcPosVolB()) {
        fullLegs_ = true;
        return;
    }
    VX_ASSERT_FAIL();
    if (fullLegs_) {
        VX_ASSERT_FAIL();
        fullLegs_ = false;
    }
}

void CombDPosInfo::checkFullLegs() const {
    if (calcPosVolA() != calcPosVolB()) VX_ASSERT_FAIL();
}

// Example: both sides hold 3, 2 are closed from an A leg and 1 matching contract is free. The leg
// drops to 1, the free contract brings A back to 2, and the remaining 1 is taken from B, leaving 2
// against 2.
void CombDPosInfo::_onLegCloseTraded(Side& own, Side& other, const LegPtr& leg, uint32_t n) {
    if (n == 0 || !leg) return;
    leg->decPosVolume(n);
    std::shared_ptr<AccountBase> account = getAccount();
    if (!account) VX_ASSERT_FAIL();
    while (account && n > 0) {
        LocalDPosInfoPtr free = account->positionSuit().dposInfos().findLocalDPosInfo(*leg);
        if (!free) break;
        const uint32_t take = std::min(n, free->getFreeVolume());
        if (take == 0) break;
        LegPtr found;
        // A side holds one leg per instrument, open date and trade id, so a detail already present
        // must grow its leg; a second one would be refused by the set.
        for (const LegPtr& l : own)
            if (l && l->code == free->code && l->openDate == free->openDate && l->tradeID == free->tradeID) found = l;
        if (!found) {
            // The new leg joins the closed leg's side and takes at most what is still owed.
            auto moved = std::make_shared<CombLegDPosInfo>(free, combTradeID, leg->combCode, leg->legId != 0 ? 1 : 0, take);
            free->addCombDPosInfo(moved);
            own.insert(moved);
        } else {
            found->addPosVolume(take);
        }
        n -= take;
    }
    // What could not move breaks pairs: the other leg's contracts are freed.
    for (const LegPtr& l : other) {
        if (n == 0) break;
        if (!l) {
            VX_ASSERT_FAIL();
            continue;
        }
        const uint32_t d = std::min(n, l->getVolume());
        l->decPosVolume(d);
        n -= d;
    }
    // Contracts left over mean the opposite side held fewer than had to be freed.
    if (n > 0) VX_ASSERT_FAIL();
}
