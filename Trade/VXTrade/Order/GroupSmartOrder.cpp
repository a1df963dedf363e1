/*
 * Turns one order for a group of accounts into a member order per account and keeps the group's
 * state in step with them. start_rw either hands the whole volume to one named account or gathers
 * each account's share data, splits the volume by multiple, scale or position, builds the members
 * and sends them. Reports and trades climb back through GroupAccSmartOrder into the group's
 * counters, and the group ends once its last member has ended. m_listLock guards the member list
 * for readers and m_counterLock the counters; the _rw methods walk the list without m_listLock and
 * rely on the root lock. A stored order is rebuilt in two steps, constructor first, then
 * loadMembers.
 */
#include "Trade/VXTrade/Order/GroupSmartOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/OrderType.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXUtility/Json/Json.h"

// ---- the member volumes ----

namespace {

// trunc(multiple) × volume as a 32-bit volume; 0 for a multiple below 1 or
// not a number, and for a product that does not fit (with a record).
int32_t multipliedVolume(double multiple, int32_t volume) {
    // The multiple is cut, not rounded: 2.7 with volume 3 gives 2 × 3 = 6, and 0.9 gives no order
    // at all.
    if (!std::isfinite(multiple) || multiple < 1) return 0;
    const double whole = std::trunc(multiple);
    // Worked out in double so that an overflow shows before the 32-bit multiplication below. With
    // a volume of at least 1, which splitGroupVolume ensures, a product that fits also means that
    // the multiple alone fits the cast.
    const double product = whole * static_cast<double>(volume);
    if (product > std::numeric_limits<int32_t>::max()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return static_cast<int32_t>(whole) * volume;
}

// Rounds half up (2.5 gives 3, 0.4 gives 0) and clamps to what int32_t holds, because casting a
// double outside that range is undefined. NaN, infinities and negative values give 0, so a bad
// ratio costs a member its share but never yields a negative volume.
int32_t roundedShare(double value) {
    const double r = std::round(value);
    if (!std::isfinite(r) || r <= 0) return 0;
    return r >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(r);
}

// Shares the volume in proportion to the scales, smallest scale first, and the last member takes
// whatever is left, so the parts add up to the volume exactly. Volume 10 over scales 1, 2 and 4
// (sum 7): 1.43 gives 1, 2.86 gives 3, and the last gets 6. The result keeps the order of
// `members`; only the index list is sorted.
std::vector<int32_t> byScales(int32_t volume, const std::vector<GroupMemberShare>& members) {
    std::vector<int32_t> out(members.size(), 0);
    // A scale of 0, below 0 or not a number takes no share.
    std::vector<size_t> order;
    double sum = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const double s = members[i].scale;
        if (std::isfinite(s) && s > 0) {
            order.push_back(i);
            sum += s;
        }
    }
    // The sum can overflow to infinity although each scale is finite; every share would then round
    // to 0 and the last member would get the whole volume.
    if (order.empty() || !std::isfinite(sum)) {
        VX_ASSERT_FAIL();
        return out;
    }
    // A stable sort leaves equal scales in member order, so the same input gives the same split.
    // The largest scale comes last and absorbs the rounding, where it weighs least.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].scale < members[b].scale; });
    int32_t left = volume;
    for (size_t k = 0; k < order.size() && left > 0; ++k) {
        const size_t i = order[k];
        const bool last = k + 1 == order.size();
        // The cap at `left` matters when shares round up: volume 2 over four equal scales gives
        // 0.5, so 1 each; the first two members use up the volume and the loop ends with nothing
        // for the others.
        const int32_t share = last ? left : std::min(left, roundedShare(volume * members[i].scale / sum));
        out[i] = share;
        left -= share;
    }
    return out;
}

// Splits a closing volume in two passes: first within what each member can close, then, if the
// volume is larger, over the rest of what each holds. With closable 3 and 5 and volume 4, the
// first member gets 3 × 4 / 8 = 1.5, so 2, and the last gets the remaining 2. With volume 10 and
// held 4 and 8, pass 1 gives 3 and 5, and pass 2 spreads the last 2 over rooms 1 and 3 as 1 and 1,
// making 4 and 6.
std::vector<int32_t> byPositions(int32_t volume, const std::vector<GroupMemberShare>& members) {
    std::vector<int32_t> out(members.size(), 0);
    std::vector<size_t> part;
    int64_t closable = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        // A member without a position stays at 0 and takes part in neither pass.
        if (!members[i].hasPosition) continue;
        part.push_back(i);
        // A negative closable volume counts as 0, here and in cOf; the two must agree, since
        // `closable` is run down by cOf in the loop.
        closable += std::max(members[i].closable, 0);
    }
    auto cOf = [&](size_t i) { return std::max(members[i].closable, 0); };
    // Pass 1: the closable volumes, smallest first.
    std::vector<size_t> order = part;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cOf(a) < cOf(b); });
    int64_t left = volume;
    for (size_t k = 0; k < order.size() && left > 0; ++k) {
        const size_t i = order[k];
        const int64_t c = cOf(i);
        if (c == 0) continue;
        int64_t given;
        // Enough volume for everyone still to come, so each is closed in full. Both `left` and
        // `closable` then fall by c, so once this branch is taken it is taken for all the later
        // members too.
        if (left >= closable) {
            given = c;
        } else if (k + 1 == order.size()) {
            given = std::min(c, left);
        } else {
            given = std::min<int64_t>(c, roundedShare(static_cast<double>(c) * left / static_cast<double>(closable)));
            // Whatever this member does not take, the ones after it must.
            if (left - given > closable - c) {
                VX_ASSERT_FAIL();
                // The smallest part that still lets the later members hold the rest. With c 3,
                // left 7 and closable 9 it is 3 + 7 - 9 = 1, which leaves 6 for the 6 that the
                // others can close.
                given = std::min(c, c + left - closable);
            }
        }
        // From here `closable` is the sum over the members still to come, so the next ratio is
        // taken against them alone and earlier rounding is evened out. It must drop after the
        // check above, which needs the old sum.
        closable -= c;
        out[i] = static_cast<int32_t>(given);
        left -= given;
    }
    // Pass 2 is reached only when the volume exceeds the sum of the closable volumes; each member
    // then already has its full closable part in `out`.
    if (left <= 0) return out;
    // Pass 2: what is left goes beyond the closable volumes, by held volume.
    auto roomOf = [&](size_t i) { return std::max<int64_t>(int64_t(members[i].held) - out[i], 0); };
    // roomOf reads `out`, so this sort has to wait until pass 1 is complete. The smallest room
    // goes first, again leaving the rounding to the largest.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return roomOf(a) < roomOf(b); });
    int64_t room = 0;
    for (size_t i : order) room += roomOf(i);
    for (size_t k = 0; k < order.size() && left > 0; ++k) {
        const size_t i = order[k];
        // Taken before out[i] grows, because roomOf would shrink with it and `room` would then be
        // reduced by too little.
        const int64_t r = roomOf(i);
        int64_t given;
        if (k + 1 == order.size()) {
            given = std::min(r, left);
        } else {
            // The test on `room` avoids a division by zero when the members hold nothing beyond
            // their closable volumes. If `left` exceeds `room` the computed share is above r, and
            // the minimum keeps the member within its holding.
            given = room > 0 ? std::min<int64_t>(r, roundedShare(static_cast<double>(r) * left / room)) : 0;
        }
        room -= r;
        out[i] += static_cast<int32_t>(given);
        left -= given;
    }
    if (left > 0) VX_ASSERT_FAIL();  // more than the members hold
    return out;
}

}  // namespace

// Returns one volume per member, in the order of `members` and with zeros kept, so callers can use
// the same index for both. Closing is tested first: it goes by positions whatever `multipleFlag`
// says. Only the scale split is bound to add up to `volume` when there is a usable scale; with
// multiples each member gets its own product, so volume 2 over multiples 1 and 3 gives 2 and 6.
std::vector<int32_t> splitGroupVolume(bool opening, bool multipleFlag, int32_t volume,
                                      const std::vector<GroupMemberShare>& members) {
    // Also keeps zero and negative volumes away from the helpers, which assume at least 1.
    if (volume <= 0) return std::vector<int32_t>(members.size(), 0);
    if (!opening) return byPositions(volume, members);
    if (!multipleFlag) return byScales(volume, members);
    std::vector<int32_t> out;
    out.reserve(members.size());
    for (const GroupMemberShare& m : members) out.push_back(multipliedVolume(m.multiple, volume));
    return out;
}

// ---- GroupAccSmartOrder ----

GroupAccSmartOrder::GroupAccSmartOrder(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : AccSmartOrderBase(parent, obj) {
    // Anything but a finite real reads as the default.
    const JValue ratio = obj.get("gao0");
    if (ratio.isReal())
        if (const std::optional<double> v = ratio.toDouble(); v && std::isfinite(*v)) m_ratio = *v;
}

void GroupAccSmartOrder::save_rr(JObjMut& obj) const {
    AccSmartOrderBase::save_rr(obj);
    obj.addDouble("gao0", m_ratio);
}

// The account level handles the report first; then the group above counts it. The parent is looked
// up by its real type, and a parent that is no group leaves a record while the report stays
// handled at this level.
void GroupAccSmartOrder::onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) {
    AccSmartOrderBase::onFinalOrder_rw(final, report);
    if (auto* group = dynamic_cast<GroupSmartOrderBase*>(getParent().get())) group->onFinalOrder_rw(final, report);
    else VX_ASSERT_FAIL();
}

bool GroupAccSmartOrder::onFinalTraded(const TradedInfo& trade) {
    // A trade the account level turns down goes no further, so it is not added to the group's
    // traded lots either.
    if (!AccSmartOrderBase::onFinalTraded(trade)) return false;
    if (auto* group = dynamic_cast<GroupSmartOrderBase*>(getParent().get())) group->onFinalTraded(trade);
    else VX_ASSERT_FAIL();
    return true;
}

// True while the member has a final order that was sent and has not ended. A request id with no
// order key yet means that the order went out but no report has named it; both at 0 means that
// nothing is out. Takes the final order's own lock shared, so the caller must not hold that lock.
bool GroupAccSmartOrder::hasLiveFinalOrder() const {
    const SmartOrderRef& child = getChild();
    if (!child || !child->isFinalOrder() || child->isEnd_s()) return false;
    // isFinalOrder was tested above, which is what makes the unchecked cast valid.
    const auto& final = static_cast<const FinalOrderBase&>(*child);
    std::shared_lock lock(final.ownLock());
    return final.getOrderKey() != 0 || final.getRequestID() != 0;
}

// ---- GroupSmartOrderBase ----

GroupSmartOrderBase::GroupSmartOrderBase(const InsertOrderInfo& info, uint32_t groupId, bool multiple)
    : SmartOrderExBase(info, nullptr), m_groupId(groupId), m_multiple(multiple) {}

// Restores only the group's own fields. Members need shared_from_this for their parent link, and
// that does not work inside a constructor, so loadMembers has to follow once a shared_ptr owns the
// group.
GroupSmartOrderBase::GroupSmartOrderBase(const JValue& obj)
    : SmartOrderExBase(nullptr, obj),
      m_groupId(static_cast<uint32_t>(obj.get("g0").toInt(0))),
      m_multiple(obj.get("go0").toBool(false)),
      m_totalVolume(static_cast<uint32_t>(obj.get("go3").toUInt(0))) {}

void GroupSmartOrderBase::save_rr(JObjMut& obj) const {
    SmartOrderExBase::save_rr(obj);
    obj.addInt("g0", static_cast<int32_t>(m_groupId));
    obj.addBool("go0", m_multiple);
    obj.addUInt("go3", getTotalVolume());
    JArrMut members = obj.addArr("go1");
    // Members are saved with the list lock held, so a member's save must not come back for that
    // lock exclusively. The lock order is list lock before a final order's own lock, as in
    // hasFinalOrder.
    std::shared_lock lock(m_listLock);
    for (const GroupAccSmartOrderRef& m : m_members) {
        JObjMut one = members.addObj();
        m->save_rr(one);
    }
}

void GroupSmartOrderBase::release() {
    SmartOrderExBase::release();
    std::vector<GroupAccSmartOrderRef> members;
    {
        // The swap empties the list in one step: readers see all the members or none, and a second
        // release finds nothing to do.
        std::unique_lock lock(m_listLock);
        members.swap(m_members);
    }
    // Outside the list lock: a member's release may ask the group again.
    for (const GroupAccSmartOrderRef& m : members)
        if (!m->isReleased()) m->release();
}

std::vector<GroupAccSmartOrderRef> GroupSmartOrderBase::getMembers() const {
    std::shared_lock lock(m_listLock);
    return m_members;
}

// Collects what splitGroupVolume needs, one entry per account at the same index. Positions are
// looked up only for a closing order, so for an opening one the position fields keep their
// defaults.
std::vector<GroupMemberShare> groupMemberShares(const std::vector<std::shared_ptr<Account>>& members,
                                                const CodeKey& code, const InsertOrderInfo& info) {
    const bool opening = info.offsetFlag == '0';
    std::vector<GroupMemberShare> shares;
    shares.reserve(members.size());
    // A closing order closes the position of the other direction.
    const auto closed = info.direction == '0' ? DirectionType::Sell : DirectionType::Buy;
    for (const std::shared_ptr<Account>& acc : members) {
        GroupMemberShare s;
        // A null account still gets an entry; skipping it would shift the volumes of all accounts
        // after it. genAccOrders passes over the null again when it builds the members.
        if (!acc) {
            VX_ASSERT_FAIL();
            shares.push_back(s);
            continue;
        }
        s.multiple = acc->getMultiple();
        s.scale = acc->getScale();
        if (!opening) {
            if (const LocalPosInfoPtr pos = acc->getPosInfo(PosKey(code, closed, static_cast<HedgeType>(info.hedgeFlag)))) {
                s.hasPosition = true;
                s.closable = pos->getAvailable();
                s.held = pos->getVolume();
            }
        }
        shares.push_back(s);
    }
    return shares;
}

// Splits the request over the accounts and builds a member order for each one that gets a volume;
// nothing is sent yet. Returns false when no member came about, which makes start_rw give up
// before sending.
bool GroupSmartOrderBase::genAccOrders(const std::vector<std::shared_ptr<Account>>& members) {
    if (!m_members.empty()) VX_ASSERT_FAIL();
    const InsertOrderInfo& info = getInsertOrderInfo();
    const bool opening = info.offsetFlag == '0';
    const std::vector<GroupMemberShare> shares = groupMemberShares(members, getTradeCodeKey(), info);
    const std::vector<int32_t> volumes = splitGroupVolume(opening, m_multiple, info.volume, shares);
    m_totalVolume.exchange(static_cast<uint32_t>(std::max(info.volume, 0)), std::memory_order_acq_rel);
    int32_t total = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        if (volumes[i] <= 0 || !members[i]) continue;
        // Each member works from its own copy of the request with its own volume; everything else
        // is the same as in the group's request.
        InsertOrderInfo part = info;
        part.volume = volumes[i];
        total += volumes[i];
        addMember(part, static_cast<int32_t>(members[i]->getID()));
    }
    // The group's volume is what its members were given.
    if (opening && m_multiple) {
        // With multiples the requested volume is a unit, not a total: volume 2 over multiples 1
        // and 3 orders 8 lots, and 8 becomes the group's volume. This has to follow the split,
        // which starts from the 2. The other splits keep the requested volume.
        insertOrderInfo().volume = total;
        m_totalVolume.exchange(static_cast<uint32_t>(total), std::memory_order_acq_rel);
    }
    return !m_members.empty();
}

// Gives the whole request to one account; neither its multiple nor its scale is applied.
bool GroupSmartOrderBase::genMemberOrder(const AccountBase& member) {
    if (!m_members.empty()) VX_ASSERT_FAIL();
    m_totalVolume.exchange(static_cast<uint32_t>(std::max(getInsertOrderInfo().volume, 0)), std::memory_order_acq_rel);
    return addMember(getInsertOrderInfo(), static_cast<int32_t>(member.getID()));
}

// The member builds its chain before it is listed, so readers of the list never meet a half-built
// one. If that fails, the member is released and never listed. The list lock covers just the
// insertion, and the group must already be owned by a shared_ptr.
bool GroupSmartOrderBase::addMember(const InsertOrderInfo& part, int32_t accountId) {
    auto member = std::make_shared<GroupAccSmartOrder>(shared_from_this(), part, accountId);
    if (!member->genOrder_rw()) {
        member->release();
        return false;
    }
    std::unique_lock lock(m_listLock);
    m_members.push_back(std::move(member));
    return true;
}

// Rebuilds the members from "go1", the array that save_rr writes. A missing array counts as
// success with no members. An entry that is not an object is skipped, while a member whose own
// load reports failure stays listed; both make the result false, and the remaining entries are
// still read.
bool GroupSmartOrderBase::loadMembers(const JValue& obj) {
    const JValue arr = obj.get("go1");
    if (!arr.isArr()) return true;
    bool all = true;
    const auto self = shared_from_this();
    for (const JValue one : JArr(arr)) {
        if (!one.isObj()) {
            VX_ASSERT_FAIL();
            all = false;
            continue;
        }
        auto member = std::make_shared<GroupAccSmartOrder>(self, one);
        if (!member->loadOrder(*member, one)) all = false;
        std::unique_lock lock(m_listLock);
        m_members.push_back(std::move(member));
    }
    return all;
}

// Sends every member that has not ended; a refusal ends that member alone. The result is true when
// at least one went out, so true does not mean that all did. If none did, the group itself ends as
// failed.
bool GroupSmartOrderBase::doOrder_rw(uint32_t logType) {
    bool any = false;
    for (const GroupAccSmartOrderRef& m : m_members) {
        if (m->isEnd_s()) continue;
        if (m->doOrder_rw(logType)) {
            any = true;
        } else {
            // Not sent: this member is done, the others go on.
            m->setFlags(kFinished | kError);
        }
    }
    if (!any) setFlags(kFinished | kError);
    return any;
}

bool GroupSmartOrderBase::cancelOrder_rw(uint32_t logType) {
    std::wstring unused;
    return cancelMembers_rw(logType, unused);
}

// Asks for a cancel of each live member order and goes on after a refusal. `firstRefusal` can be
// filled although another member's cancel went out, so callers must go by the result first. With
// no live order the result is false and the text stays as it was passed in.
bool GroupSmartOrderBase::cancelMembers_rw(uint32_t logType, std::wstring& firstRefusal) {
    bool any = false;
    for (const GroupAccSmartOrderRef& m : m_members) {
        if (!m->hasLiveFinalOrder()) continue;
        // hasLiveFinalOrder: the member's child is its final order.
        auto& final = static_cast<FinalOrderBase&>(*m->getChild());
        std::wstring why;
        if (final.cancelOrder_rw(logType, why)) any = true;
        else if (firstRefusal.empty()) firstRefusal = why.empty() ? AccountBase::kCannotCancelText : why;
    }
    return any;
}

void GroupSmartOrderBase::stop_rw() {
    for (const GroupAccSmartOrderRef& m : m_members)
        if (!m->isEnd_s()) m->stop_rw();
}

bool GroupSmartOrderBase::resume_rw(uint32_t logType) {
    bool all = true;
    for (const GroupAccSmartOrderRef& m : m_members)
        if (!m->isEnd_s() && !m->resume_rw(logType)) all = false;
    return all;
}

void GroupSmartOrderBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    (void)final;
    (void)report;
    // Members report independently: one may be placed while another waits.
    const uint16_t childFlags = child.getFlags();
    // One member is enough: the group shows as accepted or placed as soon as the first member is,
    // without waiting for the others.
    if (childFlags & kAccepted) setFlags(kAccepted);
    if (childFlags & kPlaced) setFlags(kPlaced);
}

bool GroupSmartOrderBase::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    (void)child;
    (void)errorId;
    (void)errorText;
    // Once the group has ended, later calls change nothing, so its final flags are set only once.
    if (isEnd_s()) return false;
    // `all` starts with both bits and keeps those that every member has; `any` collects those that
    // at least one has. With one member fully traded and the other cancelled, the group ends
    // cancelled but not fully traded. It counts as failed only if all members failed.
    uint16_t all = kAllTraded | kError;
    uint16_t any = 0;
    for (const GroupAccSmartOrderRef& m : m_members) {
        // One member still running keeps the group open; the last member to end gets past this
        // test for all and settles the flags.
        if (!m->isEnd_s()) return false;
        all &= m->getFlags();
        any |= m->getFlags();
    }
    setFlags(static_cast<uint16_t>(kFinished | all | (any & (kCancelled | kTraded))));
    return true;
}

bool GroupSmartOrderBase::hasFinalOrder() const {
    std::shared_lock lock(m_listLock);
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const GroupAccSmartOrderRef& m) { return m->hasLiveFinalOrder(); });
}

bool GroupSmartOrderBase::hasSentOrder_s() const {
    std::shared_lock lock(m_listLock);
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const GroupAccSmartOrderRef& m) { return m->hasSentOrder_s(); });
}

// Treats the members' order ids as one list laid end to end, in member order. With 2 and 3 ids,
// row 3 is past the first member, becomes row 1 there, and finds the second id of the second
// member. When the account is gone, the member comes back with a null order record; a row past the
// end gives null for both.
std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> GroupSmartOrderBase::memberOrderAt(size_t n,
                                                                                             bool revocable) const {
    std::shared_lock lock(m_listLock);
    for (const GroupAccSmartOrderRef& m : m_members) {
        // A copy, so the size test and the index below use the same list even if reports change
        // the recorder meanwhile.
        const std::deque<int32_t> ids = revocable ? m->recorder().getRevocableOrderIds() : m->recorder().getOrderIds();
        if (n >= ids.size()) {
            n -= ids.size();
            continue;
        }
        const std::shared_ptr<AccountBase> acc = m->getAccRef();
        return {m, acc ? acc->positionSuit().orders().getOrderInfo(ids[n]) : nullptr};
    }
    // Past the last row.
    VX_ASSERT_FAIL();
    return {};
}

size_t GroupSmartOrderBase::getAccOrderCount() const {
    size_t n = 0;
    std::shared_lock lock(m_listLock);
    for (const GroupAccSmartOrderRef& m : m_members) n += m->recorder().getOrderIds().size();
    return n;
}

std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> GroupSmartOrderBase::getAccOrderIndexInfoByIndex(
    size_t n) const {
    return memberOrderAt(n, false);
}

// The count and a later lookup by row lock separately, and orders can stop being revocable in
// between. A row below this count may therefore be gone when it is asked for, and the caller must
// cope with an empty pair.
size_t GroupSmartOrderBase::getAccRevocableOrderCount() const {
    size_t n = 0;
    std::shared_lock lock(m_listLock);
    for (const GroupAccSmartOrderRef& m : m_members) n += m->recorder().getRevocableOrderIds().size();
    return n;
}

std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> GroupSmartOrderBase::getAccRevocableOrderIndexInfoByIndex(
    size_t n) const {
    return memberOrderAt(n, true);
}

void GroupSmartOrderBase::onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) {
    if (report.status == OrderStatus::StatusUnknown) return;
    // Called before m_counterLock is taken: code reached from here that reads the ordered or
    // traded volume would otherwise wait for a lock this thread holds.
    onMemberReported_rw();
    // An order is reported many times as its state changes, and the insertion succeeds only for
    // the first report of a given key and final order. An order of 5 lots reported three times
    // adds 5, not 15.
    std::unique_lock lock(m_counterLock);
    // Only the first exchange order of a final order counts: a re-sent one
    // after a chase or a change of price adds nothing.
    if (m_countedReports.emplace(report.orderKey, final.getID()).second && report.orderKey == final.getOriginOrderID())
        m_orderedVolume += report.volume;
}

void GroupSmartOrderBase::onFinalTraded(const TradedInfo& trade) {
    // Held as a local for the whole method, since `key` and `text` refer to it.
    const CodeKey code = getTradeCodeKey();
    std::unique_lock lock(m_counterLock);
    const TradeCodeKey* key = code.asTradeCodeKey();
    if (!key) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::string_view text = key->text();
    // A combination trades as two legs: its lots are those of the first.
    if (text.find('&') != std::string_view::npos) {
        const TradeCodeKey* leg = trade.code.asTradeCodeKey();
        // A trade of 3 lots in a combination arrives as 3 lots for each leg; counting just the
        // first leg gives 3 instead of 6. A trade whose code is of another kind is left out too.
        if (!leg || !isFirstLeg(text, leg->text())) return;
    }
    m_tradedVolume += trade.volume;
}

int32_t GroupSmartOrderBase::getOrderedVolume() const {
    std::shared_lock lock(m_counterLock);
    return m_orderedVolume;
}

int32_t GroupSmartOrderBase::getTradedVolume() const {
    std::shared_lock lock(m_counterLock);
    return m_tradedVolume;
}

// The volumes come from the group's own counters, each read under its lock, so two fields fetched
// one after the other may belong to different moments. Field 163 is blank for a group; fields not
// named here go to the base class.
FieldValue GroupSmartOrderBase::getValue(int field) const {
    switch (field) {
    case 113: return FieldValue::ofInt(FVT_INT, getTradedVolume());
    case 130: return FieldValue::ofInt(FVT_INT, getOrderedVolume());
    case 163: return FieldValue::ofWText(L"");
    case 8104: return FieldValue::ofInt(FVT_INT, static_cast<int32_t>(getTotalVolume()));
    default: return SmartOrderExBase::getValue(field);
    }
}

// ---- GroupSmartOrder ----

GroupSmartOrder::GroupSmartOrder(const InsertOrderInfoEx& request, uint32_t logType,
                                 const std::shared_ptr<AccGroup>& group)
    : RootSmartOrderT<GroupSmartOrderBase>(request.code, logType, request, group ? group->getID() : 0,
                                           group ? group->isMultiple() : true),
      m_group(group) {
    // Every member builds its chain from these rules.
    setRulePackage(request.rules);
}

GroupSmartOrder::GroupSmartOrder(const JValue& obj, const std::shared_ptr<AccGroup>& group)
    : RootSmartOrderT<GroupSmartOrderBase>(obj, obj), m_group(group) {
    // A stored group id that differs from the group's is only recorded: the order keeps the stored
    // id but works with the group passed in.
    if (group && group->getID() != getGroupID()) VX_ASSERT_FAIL();
}

FieldValue GroupSmartOrder::getValue(int field) const {
    // Worked out from the current flags and root action at every call, not stored. The colour that
    // statusText also delivers is dropped, as a field value has no place for it.
    if (field == 157) {
        uint32_t colour = 0;
        return FieldValue::ofWText(statusText(getFlags(), getRootAction(), colour));
    }
    return RootSmartOrderT<GroupSmartOrderBase>::getValue(field);
}

const wchar_t* GroupSmartOrder::getText(int field, ItemTextColor& cell) const {
    // The grids show the ordered lots in the total's column as well.
    if (field == 8104) {
        // getValue still answers the total for this field, so the shown text and the value can
        // differ. The returned text belongs to `cell` and is valid only as long as the caller
        // keeps it.
        cell.set(FieldValue::ofInt(FVT_INT, getOrderedVolume()));
        return cell.text;
    }
    return RootSmartOrderT<GroupSmartOrderBase>::getText(field, cell);
}

void GroupSmartOrder::save_rr(JObjMut& obj) const {
    GroupSmartOrderBase::save_rr(obj);
    saveRootPart(obj);
}

// Builds the members, then sends them. The kind is checked before the request is cast, because the
// pointer is taken as an InsertOrderInfoEx only for kind 1. False means that nothing was sent: the
// group is gone, no member got a volume, or every send was refused.
bool GroupSmartOrder::start_rw(const StartParam& param) {
    // A request naming one member account trades that member alone, with its parameters as they are.
    const auto* request = param.kind == 1 ? static_cast<const InsertOrderInfoEx*>(param.request) : nullptr;
    if (request && request->memberAccount) {
        if (!genMemberOrder(*request->memberAccount)) return false;
        return doOrder_rw(getLogType());
    }
    const std::shared_ptr<AccGroup> group = m_group.lock();
    if (!group) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The split runs over the accounts the group hands out at this moment, so an account not among
    // them gets no share and the others take up the whole volume.
    if (!genAccOrders(group->getOnlineAccRefs())) return false;
    return doOrder_rw(getLogType());
}

void GroupSmartOrder::onMemberReported_rw() {
    const std::shared_ptr<AccGroup> group = m_group.lock();
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    // Runs for each report with a known status, not just the first, so adding the same order again
    // has to be harmless. The order is filed before the event is posted, so that whoever reacts to
    // the event finds it in the group's list.
    group->groupOrders().addGroupSmartOrder(std::static_pointer_cast<GroupSmartOrder>(shared_from_this()));
    saveLater();
    group->postEvent(kMsgOrdersChanged);
}

// Rebuilds a stored group order. Only a missing group or a value that is no object gives null;
// when some members fail to load, the order is still returned with those that are listed.
GroupSmartOrderRef __MakeOrderRef(const std::shared_ptr<AccGroup>& group, const JValue& obj) {
    if (!group || !obj.isObj()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto order = std::make_shared<GroupSmartOrder>(obj, group);
    {
        // The root lock is held while the members are attached, as they load their chains under
        // this root, and is let go before the order is handed out.
        std::unique_lock lock(order->rootLock());
        // What a member could not rebuild is left out; each failure wrote its record.
        if (!order->loadMembers(obj)) VX_ASSERT_FAIL();
    }
    return order;
}
