/*
 * Keeps the volumes, frozen volumes and average prices of one position as details, fills and
 * orders arrive. New details enter through addDPosInfo and closing fills through onCloseTraded;
 * both work out the open average from the volume held before the change, then move the volume. A
 * stored average that fails isValidNumber is the signal to recompute: the price getters rebuild it
 * from the linked details and, failing that, ask the linked broker record. Combination positions
 * instead rebuild both averages from their combination details on each change. Violated volume
 * rules are recorded through VX_ASSERT_FAIL, and the work goes on.
 */
#include "Trade/VXTrade/Position/LocalPosInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/CombDPosInfo.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"

// Example: 3 lots at 100 plus 1 at 104 give (300 + 104) / 4 = 101; taking that lot out again, with
// addVolume -1 at 104, gives (404 - 104) / 3 = 100. The zero test must come before the division,
// as a full close ends there.
double weightedAvgPrice(double oldPrice, int64_t oldVolume, double addPrice, int64_t addVolume) {
    if (!isValidNumber(oldPrice) || !isValidNumber(addPrice)) return INVALID_VALUE;
    const int64_t total = oldVolume + addVolume;
    if (total == 0) return 0;
    return (double(oldVolume) * oldPrice + double(addVolume) * addPrice) / double(total);
}

LocalPosInfoBase::LocalPosInfoBase(const PosKey& key) : PosInfoBase(key, useHistory(key)) {}

double LocalPosInfoBase::getOpenCost() const {
    CodeInfoPtr info = code.getCodeInfo();
    if (!info) return NOTYET_VALUE;
    // The sum is widened first, so two large int32 volumes cannot overflow. With 2 lots of today,
    // 3 of yesterday, an average of 4000 and a multiple of 10 the cost is 200000. getOpenPrice is
    // virtual, so for a LocalPosInfo this call may recompute the average.
    return double(int64_t(tdVolume) + ydVolume) * getOpenPrice() * info->volumeMultiple;
}

// Tries the stored average, then a recomputation from the details, then the broker's figure. With
// none of them the invalid stored value is returned, so callers still have to test the result.
double LocalPosInfo::getOpenPrice() const {
    const double avg = getOpenAvg();
    if (isValidNumber(avg)) return avg;
    if (updateOpenPrice()) return getOpenAvg();
    if (auto broker = getBrokerLink()) return broker->getOpenPrice();
    return getOpenAvg();
}

double LocalPosInfo::getPosPrice() const {
    const double avg = getPosAvg();
    if (isValidNumber(avg)) return avg;
    if (updatePosPrice()) return getPosAvg();
    if (auto broker = getBrokerLink()) return broker->getPosPrice();
    return getPosAvg();
}

double LocalPosInfo::getMargin() const {
    if (auto broker = getBrokerLink()) return broker->getMargin();
    return margin;
}

// The link has its own lock because readers may fetch it while a new broker answer replaces it.
// getBrokerLink hands out a shared pointer, so a record in use outlives its replacement.
void LocalPosInfo::setBrokerLink(std::shared_ptr<const AccPosInfo> rec) {
    std::lock_guard lock(linksLock_);
    broker_ = std::move(rec);
}

std::shared_ptr<const AccPosInfo> LocalPosInfo::getBrokerLink() const {
    std::lock_guard lock(linksLock_);
    return broker_;
}

// Expired links count too, since links are only ever added to the list.
size_t LocalPosInfo::getDetailLinkCount() const {
    std::lock_guard lock(linksLock_);
    return details_.size();
}

void LocalPosInfo::addDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail) {
    if (!detail) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t v = static_cast<int32_t>(detail->getVolume());
    const double p = detail->getOpenPrice();
    // The volume before this detail is added: both averages below weigh the old price with it, so
    // it has to be read before changeTdPosVol or changeYdPosVol runs.
    const int64_t held = int64_t(tdVolume) + ydVolume;
    if (detail->openDate == TradeDates::getInstance().getCurTradingDay()) {
        openAvg_.store(weightedAvgPrice(getOpenAvg(), held, p, v), std::memory_order_relaxed);
        posAvg_.store(weightedAvgPrice(getPosAvg(), held, p, v), std::memory_order_relaxed);
        changeTdPosVol(v);
    } else {
        QuoteDataPtr quote = TradeQuotes::find(code);
        // A detail from an earlier day enters the position average at the settlement price, not at
        // its open price. Without a quote the average becomes INVALID_VALUE, and the next
        // getPosPrice rebuilds it from the details.
        const double s = quote ? quote->settlementPrice : INVALID_VALUE;
        openAvg_.store(weightedAvgPrice(getOpenAvg(), held, p, v), std::memory_order_relaxed);
        posAvg_.store(weightedAvgPrice(getPosAvg(), held, s, v), std::memory_order_relaxed);
        changeYdPosVol(v);
    }
    std::lock_guard lock(linksLock_);
    std::weak_ptr<LocalDPosInfo> link = detail;
    // Ordering by owner compares control blocks, not the objects, so the list stays sorted even
    // after some details have expired.
    auto at = std::lower_bound(details_.begin(), details_.end(), link,
                               [](const auto& a, const auto& b) { return a.owner_before(b); });
    if (at != details_.end() && !at->owner_before(link) && !link.owner_before(*at)) {
        VX_ASSERT_FAIL();
        return;
    }
    details_.insert(at, link);
}

namespace {

// Volumes are int32 like the broker's; a change past the range stays at its
// end with a record instead of wrapping.
int32_t addVolume(int32_t volume, int32_t change) {
    const int64_t sum = int64_t(volume) + change;
    if (sum > INT32_MAX || sum < INT32_MIN) {
        VX_ASSERT_FAIL();
        return sum > INT32_MAX ? INT32_MAX : INT32_MIN;
    }
    return static_cast<int32_t>(sum);
}

// A close never takes more than is held: a fill the books cannot place
// (over-filled, or matched against nothing) is recorded and stops at 0.
int32_t boundedRemoval(int32_t volume, int32_t c) {
    // Example: with 3 held, a change of -5 is cut to -3, and with nothing held it becomes 0. The
    // change is widened before it is negated, because the negative of INT32_MIN does not fit an
    // int32.
    if (c >= 0 || int64_t(volume) >= -int64_t(c)) return c;
    VX_ASSERT_FAIL();
    return volume > 0 ? -volume : 0;
}

// Frozen volumes count what live orders hold back; a release beyond that
// (a report replayed, a fill seen twice) is recorded and stops at 0.
void addFrozen(int32_t& frozen, int32_t c) {
    frozen = addVolume(frozen, c);
    if (frozen >= 0) return;
    VX_ASSERT_FAIL();
    frozen = 0;
}

}  // namespace

// The check after the change only records; the new volume stands. A split position compares
// today's volume with today's freezes alone. An unsplit one has to compare both sums, because
// changeFrozen books its freezes in ydCloseFrozen even when the lots were opened today.
void LocalPosInfo::changeTdPosVol(int32_t c) {
    tdVolume = addVolume(tdVolume, boundedRemoval(tdVolume, c));
    if (split ? tdVolume < getTdFrozen() : int64_t(tdVolume) + ydVolume < int64_t(tdCloseFrozen) + ydCloseFrozen) VX_ASSERT_FAIL();
}

void LocalPosInfo::changeYdPosVol(int32_t c) {
    ydVolume = addVolume(ydVolume, boundedRemoval(ydVolume, c));
    if (split ? ydVolume < ydCloseFrozen : int64_t(tdVolume) + ydVolume < int64_t(tdCloseFrozen) + ydCloseFrozen) VX_ASSERT_FAIL();
}

void LocalPosInfo::changeTdFrozen(int32_t c) {
    if (split) {
        addFrozen(tdCloseFrozen, c);
        if (tdVolume < tdCloseFrozen) VX_ASSERT_FAIL();
        return;
    }
    VX_ASSERT_FAIL();
    addFrozen(ydCloseFrozen, c);
    if (ydCloseFrozen > int64_t(tdVolume) + ydVolume && !code.isComboCode()) VX_ASSERT_FAIL();
}

void LocalPosInfo::changeYdFrozen(int32_t c) {
    addFrozen(ydCloseFrozen, c);
    if (ydVolume < ydCloseFrozen) VX_ASSERT_FAIL();
}

// An unsplit position has this one counter for its closing orders, so the limit is today's and
// yesterday's volume together.
void LocalPosInfo::changeFrozen(int32_t c) {
    addFrozen(ydCloseFrozen, c);
    if (ydCloseFrozen > int64_t(tdVolume) + ydVolume) VX_ASSERT_FAIL();
}

bool LocalPosInfo::holdsNothing() const {
    return tdVolume == 0 && ydVolume == 0 && tdCloseFrozen == 0 && ydCloseFrozen == 0 && tdExecFrozen == 0 &&
           ydExecFrozen == 0 && tdAbandonFrozen == 0 && ydAbandonFrozen == 0;
}

bool LocalPosInfo::updateAverage(std::atomic<double>& avg, bool positionPrice) const {
    std::vector<std::weak_ptr<LocalDPosInfo>> links;
    {
        // Only the list is copied under the lock; the details are read after it is released, so a
        // reader's recomputation holds up other users of the links only briefly.
        std::lock_guard lock(linksLock_);
        links = details_;
    }
    double sum = 0;
    int64_t volume = 0;
    for (const auto& link : links) {
        auto detail = link.lock();
        if (!detail) {
            VX_ASSERT_FAIL();
            continue;
        }
        const double b = positionPrice ? detail->getPosBasePrice() : detail->getOpenPrice();
        // One detail without a valid price spoils the whole average: a partial one would look
        // valid and be kept. False tells the price getter to try the broker record instead.
        if (!isValidNumber(b)) {
            avg.store(NOTYET_VALUE, std::memory_order_relaxed);
            return false;
        }
        sum += double(detail->getVolume()) * b;
        volume += detail->getVolume();
    }
    if (!isValidNumber(sum)) {
        avg.store(NOTYET_VALUE, std::memory_order_relaxed);
        return false;
    }
    // No linked volume gives not-a-number, which every reader treats as absent.
    avg.store(sum / double(volume), std::memory_order_relaxed);
    return true;
}

bool LocalPosInfo::updateOpenPrice() const { return updateAverage(openAvg_, false); }
bool LocalPosInfo::updatePosPrice() const { return updateAverage(posAvg_, true); }

// Takes the closed lots out at the open price they were matched at, not at the trade price.
// Example: 4 lots averaging 103, closing 2 with a matched amount of 200, leave (412 - 200) / 2 =
// 106. If nothing was matched, the price is invalid and the next getOpenPrice rebuilds the average
// from the details.
void LocalPosInfo::onCloseTraded(const TradedInfoClose& trade) {
    int32_t c = -trade.volume;
    const double matchedPrice = trade.matched > 0 ? trade.matchedOpenAmount / trade.matched : INVALID_VALUE;
    openAvg_.store(weightedAvgPrice(getOpenAvg(), int64_t(tdVolume) + ydVolume, matchedPrice, c),
                   std::memory_order_relaxed);
    // The position average is not adjusted by the fill but dropped, to be rebuilt from the details
    // when next asked for. LocalPositionSuit has closed the details by then.
    posAvg_.store(NOTYET_VALUE, std::memory_order_relaxed);
    const char offset = trade.getEffectiveOffset();
    if (split) {
        if (offset == '3') changeTdPosVol(c);
        else changeYdPosVol(c);
        return;
    }
    // An unsplit position gives up yesterday's lots first. With 2 of yesterday and a close of 5, y
    // is -2, c becomes -3, and today's volume loses the other 3.
    if (offset == '3') VX_ASSERT_FAIL();
    if (ydVolume > 0) {
        const int32_t y = std::max(c, -ydVolume);
        changeYdPosVol(y);
        c -= y;
    }
    if (c != 0) changeTdPosVol(c);
}

int32_t LocalPosInfo::getTransMonthAvailable() const {
    const int32_t a = getAvailable();
    std::shared_ptr<AccountBase> account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId_));
    if (!account) {
        VX_ASSERT_FAIL();
        return a;
    }
    const int32_t reserved = account->getTransMonthReservedVolume(*this);
    // Never negative: 5 available with 2 reserved give 3, with 7 reserved give 0. If the account
    // is gone, the unreduced figure is returned above.
    return reserved < a ? a - reserved : 0;
}

const wchar_t* LocalPosInfo::getText(int field, ItemTextColor& cell) const {
    if (field != StopProfitLoss::kFieldStopProfit && field != StopProfitLoss::kFieldStopLoss)
        return LocalPosInfoBase::getText(field, cell);
    std::shared_ptr<StopProfitLoss> spl = getSPL();
    if (!spl) return nullptr;
    // The value is read in a statement of its own because the next one moves spl into the cell.
    FieldValue value = spl->getValue(field);
    return cell.set(std::move(value), std::move(spl));
}

std::shared_ptr<StopProfitLoss> LocalPosInfo::getSPL() const {
    std::shared_ptr<AccountBase> account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId_));
    return account ? account->stopProfitLosses().getSPL(*this) : nullptr;
}

void CombPosInfo::onCombDPosInfoUpdated(const std::shared_ptr<CombDPosInfo>& comb, int32_t change) {
    if (change == 0) return;
    if (!comb) {
        VX_ASSERT_FAIL();
        return;
    }
    {
        std::lock_guard lock(linksLock_);
        std::weak_ptr<CombDPosInfo> link = comb;
        auto at = std::lower_bound(combs_.begin(), combs_.end(), link,
                                   [](const auto& a, const auto& b) { return a.owner_before(b); });
        if (at == combs_.end() || at->owner_before(link) || link.owner_before(*at)) combs_.insert(at, link);
    }
    // The volume moves before updatePrice, which ends by comparing the pairs it counted with the
    // volume held.
    changeYdPosVol(change);
    updatePrice();
}

size_t CombPosInfo::getCombLinkCount() const {
    std::lock_guard lock(linksLock_);
    return combs_.size();
}

// Weighs each combination by its pair volume: 2 pairs at 10 and 3 at 15 average (20 + 45) / 5 =
// 13. Combinations without pairs are skipped before their prices are read, so they cannot spoil
// the result, while one invalid price among the others drops both averages.
void CombPosInfo::updatePrice() {
    std::vector<std::weak_ptr<CombDPosInfo>> links;
    {
        std::lock_guard lock(linksLock_);
        links = combs_;
    }
    int64_t total = 0;
    double openSum = 0;
    double posSum = 0;
    for (const auto& link : links) {
        auto comb = link.lock();
        if (!comb) {
            VX_ASSERT_FAIL();
            continue;
        }
        const uint32_t n = comb->calcPosVolume();
        if (n == 0) continue;
        const double o = comb->calcAvgOpenPrice();
        const double q = comb->calcAvgPosPrice();
        if (!isValidNumber(o) || !isValidNumber(q)) {
            openAvg_.store(NOTYET_VALUE, std::memory_order_relaxed);
            posAvg_.store(NOTYET_VALUE, std::memory_order_relaxed);
            return;
        }
        total += n;
        openSum += n * o;
        posSum += n * q;
    }
    if (total == 0) {
        openAvg_.store(0, std::memory_order_relaxed);
        posAvg_.store(0, std::memory_order_relaxed);
        return;
    }
    openAvg_.store(openSum / double(total), std::memory_order_relaxed);
    posAvg_.store(posSum / double(total), std::memory_order_relaxed);
    if (total != int64_t(tdVolume) + ydVolume) VX_ASSERT_FAIL();
}
