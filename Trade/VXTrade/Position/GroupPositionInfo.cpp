/*
 * Sums the positions of an account group's members into one total per instrument, direction and
 * hedge flag. `update` walks the members in order; for each position it finds or makes the total
 * of the same key, folds the position in and lists it there. The totals sit in vectors kept sorted
 * by key, so lookups are binary searches and the totals of one instrument are neighbours. PosInfos
 * later turns such a list into flat grid rows, given the set of expanded keys.
 */
#include "Trade/VXTrade/Position/GroupPositionInfo.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/PositionList.h"
#include "Trade/VXTrade/TradeDataType.h"

namespace {

// Compares a total with a bare key, so a search needs no temporary total.
struct LessTotal {
    bool operator()(const GroupTotalPosInfoPtr& a, const PosKey& b) const { return PosKey::compare(*a, b) < 0; }
    bool operator()(const PosKey& a, const GroupTotalPosInfoPtr& b) const { return PosKey::compare(a, *b) < 0; }
};

int32_t accountOf(const LocalPosInfoPtr& pos) { return pos ? pos->getAccountID() : 0; }

}  // namespace

// ---- GroupTotalPosInfo ----

GroupTotalPosInfo::GroupTotalPosInfo(const PosKey& key, std::weak_ptr<GroupTotalPosInfos> owner)
    : LocalPosInfoBase(key), m_owner(std::move(owner)) {
    // Both averages are folded from zero volume, so they start at 0: starting
    // from the not-yet marker would keep the position price a dash for good.
    posAvg_.store(0, std::memory_order_relaxed);
}

// The averages are folded before the volumes grow, because `held` must be the volume from before
// this member. With 4 held and a member of 6 the weights are 4 and 6; adding the volumes first
// would make them 10 and 6.
void GroupTotalPosInfo::addMemberPos(const LocalPosInfoPtr& pos) {
    if (!VX_ASSERT(pos)) return;
    const int64_t held = int64_t(tdVolume) + ydVolume;
    const int64_t v = int64_t(pos->tdVolume) + pos->ydVolume;
    openAvg_.store(weightedAvgPrice(getOpenAvg(), held, pos->getOpenAvg(), v), std::memory_order_relaxed);
    // The member's position price is computed on reading it.
    posAvg_.store(weightedAvgPrice(getPosAvg(), held, pos->getPosPrice(), v), std::memory_order_relaxed);
    tdVolume += pos->tdVolume;
    ydVolume += pos->ydVolume;
    tdCloseFrozen += pos->tdCloseFrozen;
    ydCloseFrozen += pos->ydCloseFrozen;
    tdExecFrozen += pos->tdExecFrozen;
    ydExecFrozen += pos->ydExecFrozen;
    // Abandon-frozen volumes are the member's own business: the total's
    // available volume is not reduced by them.
    margin += pos->getMargin();
    addAccPos(pos);
}

void GroupTotalPosInfo::addAccPos(const LocalPosInfoPtr& pos) {
    const int32_t id = accountOf(pos);
    auto at = std::lower_bound(m_members.begin(), m_members.end(), id,
                               [](const LocalPosInfoPtr& p, int32_t acc) { return accountOf(p) < acc; });
    // A repeated account is only recorded: its volumes are already in the sums, so it is listed
    // too, just ahead of the earlier entry.
    if (at != m_members.end() && accountOf(*at) == id) VX_ASSERT_FAIL();
    m_members.insert(at, pos);
}

LocalPosInfoPtr GroupTotalPosInfo::getAccPos(size_t index) const {
    if (index >= m_members.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return m_members[index];
}

// ---- GroupTotalPosInfos ----

void GroupTotalPosInfos::update(const std::vector<std::shared_ptr<Account>>& members) {
    // Totals already present would not be replaced: the members' volumes would be added on top of
    // them.
    if (!m_all.empty()) VX_ASSERT_FAIL();
    for (const std::shared_ptr<Account>& account : members) {
        if (!VX_ASSERT(account)) continue;
        // A member's list is copied under its lock; the positions it names are
        // read afterwards without it, as every grid reads them.
        const std::vector<LocalPosInfoPtr> list = account->positionSuit().positions().getPosInfos(0);
        for (const LocalPosInfoPtr& pos : list) {
            if (!VX_ASSERT(pos)) continue;
            auto [total, created] = getOrNewPosInfo(*pos);
            total->addMemberPos(pos);
            // Only a newly made total is listed, so an option held by several members appears once
            // in m_options.
            if (created && getCodeFlag(*pos)) {
                auto at = std::lower_bound(m_options.begin(), m_options.end(), static_cast<const PosKey&>(*pos),
                                           LessTotal());
                m_options.insert(at, total);
            }
        }
    }
}

std::pair<GroupTotalPosInfoPtr, bool> GroupTotalPosInfos::getOrNewPosInfo(const PosKey& key) {
    auto at = std::lower_bound(m_all.begin(), m_all.end(), key, LessTotal());
    if (at != m_all.end() && PosKey::compare(**at, key) == 0) return {*at, false};
    // The total refers back to this set weakly, since the set owns it through m_all and a strong
    // pointer would keep both alive for good. This object must itself be held by a shared pointer
    // for that reference to work.
    auto total = std::make_shared<GroupTotalPosInfo>(PosKey(key.code, key.direction, key.hedge), weak_from_this());
    m_all.insert(at, total);
    return {total, true};
}

GroupTotalPosInfoPtr GroupTotalPosInfos::getPosInfo(const PosKey& key) const {
    auto at = std::lower_bound(m_all.begin(), m_all.end(), key, LessTotal());
    return at != m_all.end() && PosKey::compare(**at, key) == 0 ? *at : nullptr;
}

std::vector<GroupTotalPosInfoPtr> GroupTotalPosInfos::getPosInfoBases(const CodeKey& code, char hedgeFlag) const {
    std::vector<GroupTotalPosInfoPtr> out;
    if (!code) return out;
    // The smallest key of the instrument: direction and hedge flag 0.
    const PosKey first(code, DirectionType{}, HedgeType{});
    const std::string_view text = first.getTradeCode();
    // The trade code leads the sort order, so the scan starts at the instrument's first total and
    // stops at the first other code. A total with another hedge flag is skipped rather than ending
    // the scan, as the wanted flag can follow under the next direction.
    for (auto it = std::lower_bound(m_all.begin(), m_all.end(), first, LessTotal()); it != m_all.end(); ++it) {
        if (!*it) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (std::string_view((*it)->getTradeCode()) != text) break;
        if (hedgeFlag == 0 || static_cast<char>((*it)->hedge) == hedgeFlag) out.push_back(*it);
    }
    return out;
}

void GroupTotalPosInfos::getCodeKeys(CodeKeySet& keys) const {
    for (const GroupTotalPosInfoPtr& total : m_all) {
        if (!total) {
            VX_ASSERT_FAIL();
            continue;
        }
        keys.insert(total->code);
    }
}

// ---- GroupTotalPosInfos::PosInfos ----

uint32_t GroupTotalPosInfos::PosInfos::getCount(const ExpandedKeys& expanded) const {
    size_t n = m_totals.size();
    // Expansion is looked up by position key, not by pointer, so an open row stays open when the
    // group publishes a new set of totals.
    for (const GroupTotalPosInfoPtr& total : m_totals)
        if (total && expanded.count(*total)) n += total->getAccCount();
    return static_cast<uint32_t>(n);
}

// Walks the totals with `r` as the row number of the next one. With totals A, B, C and B expanded
// over two members, the rows are A, B, B1, B2, C; index 3 passes A at 0 and B at 1, then r becomes
// 4 and the member index is 3 - 2 = 1, which is B2.
GroupTotalPosInfos::PosInfos::Row GroupTotalPosInfos::PosInfos::getPosByIndex(size_t index,
                                                                             const ExpandedKeys& expanded) const {
    size_t r = 0;
    for (const GroupTotalPosInfoPtr& total : m_totals) {
        if (!total) continue;
        if (index == r) return {index, total, 0, nullptr};
        const size_t totalRow = r;
        r += 1;
        if (expanded.count(*total)) r += total->getAccCount();
        // True only inside an expanded total: index is already past the total's own row here, so
        // the subtraction cannot go below 0.
        if (index < r) {
            const size_t m = index - (totalRow + 1);
            LocalPosInfoPtr member = total->getAccPos(m);
            if (!member) return {index, nullptr, m, nullptr};
            return {index, total, m, std::move(member)};
        }
    }
    return {};
}
