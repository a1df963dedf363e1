// Crossing: a selection change in the group linked to the sibling quote program
// is sent to it through the link (Halvane/HVClientLink, in the application
// library above the hub), from the UI thread that made the change: part of the
// hub's declared cycle.

#include "Halvane/MsgCenter/MsgGroup.h"

#include <mutex>
#include <vector>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/HVClientLink/HVClientLink.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

namespace {

std::shared_mutex g_heldLock;
std::shared_ptr<const MsgGroup::HeldFn> g_held;

// With no lookup installed nothing counts as held, so updateSelDirection then clears a direction
// already set. The lookup runs on a copy outside the lock and may be replaced meanwhile.
bool isHeld(const SelAccGroup& owner, const CodeKey& tradeKey, DirectionType direction, HedgeType hedge) {
    std::shared_ptr<const MsgGroup::HeldFn> fn;
    {
        std::shared_lock lock(g_heldLock);
        fn = g_held;
    }
    return fn && (*fn)(owner, PosKey(tradeKey, direction, hedge));
}

// The zero value stands for no direction; the tests below rely on Buy and Sell both differing from
// it.
constexpr DirectionType kNoDirection{};

// Anything but Buy yields Buy, kNoDirection included, so callers check for a direction first.
DirectionType opposite(DirectionType d) {
    return d == DirectionType::Buy ? DirectionType::Sell : DirectionType::Buy;
}

}  // namespace

void MsgGroup::setPositionLookup(HeldFn fn) {
    auto shared = fn ? std::make_shared<const HeldFn>(std::move(fn)) : nullptr;
    std::unique_lock lock(g_heldLock);
    g_held = std::move(shared);
}

// ---------------------------------------------------------------------------
// GroupThreadInfo

void MsgGroup::GroupThreadInfo::add(VXWndMsgGroupHandler* handler) {
    std::unique_lock lock(m_lock);
    m_handlers.insert(handler);
}

void MsgGroup::GroupThreadInfo::remove(VXWndMsgGroupHandler* handler) {
    std::unique_lock lock(m_lock);
    if (m_handlers.erase(handler) == 0) VX_ASSERT_FAIL();
}

bool MsgGroup::GroupThreadInfo::contains(VXWndMsgGroupHandler* handler) const {
    std::shared_lock lock(m_lock);
    return m_handlers.count(handler) != 0;
}

void MsgGroup::GroupThreadInfo::dispatch(WndMsgNotified& notified, uint32_t id, const void* payload) {
    if (UIPlatform::currentThreadId() != m_threadId) {
        VXLOG_WARN("IN_THREAD");
        VX_ASSERT_FAIL();
    }
    // Handlers are called from a copy without the lock, because one that removes itself or another
    // needs the lock exclusively. A handler added during the delivery is not in the copy and
    // misses this event.
    std::vector<VXWndMsgGroupHandler*> handlers;
    {
        std::shared_lock lock(m_lock);
        handlers.assign(m_handlers.begin(), m_handlers.end());
    }
    // A call may destroy other windows of the group: ask before each call.
    for (VXWndMsgGroupHandler* h : handlers) {
        // Presence is tested first, so a handler that has left is neither called nor marked as
        // notified.
        if (!contains(h) || !notified.insert(h).second) continue;
        h->onUserWndMsg(id, payload);
    }
}

// ---------------------------------------------------------------------------
// MsgGroup

std::shared_ptr<MsgGroup> MsgGroup::create(uint32_t groupNo) {
    // The group starts on the default instrument and account selection, and the calling thread
    // becomes the one its dispatch must run on.
    SelItemKey item;
    item.code = Blocks::getInstance().getDefaultCode();
    item.kind = SelItemKey::KindCode;
    return std::make_shared<MsgGroup>(groupNo, UIPlatform::currentThreadId(), std::move(item),
                                      AccountMgr::getInstance().getDefSelAccGroup());
}

MsgGroup::MsgGroup(uint32_t groupNo, uint32_t threadId, SelItemKey item, SelAccGroup selection)
    : m_info(threadId), m_groupNo(groupNo), m_selItem(std::move(item)), m_selAccGroup(std::move(selection)) {}

bool MsgGroup::isValid(const SelItemKey& item) {
    if (item.kind == SelItemKey::KindNone) return false;
    // A detail position is identified by its id alone and needs no code.
    if (item.kind == SelItemKey::KindArbDPos) return item.detailId != 0;
    return !item.code.empty();
}

bool MsgGroup::hasSelAccGroup(const SelAccGroup& sel) const {
    // Compares object identity. A group without a selection matches nothing, not even an empty
    // handle.
    return m_selAccGroup && m_selAccGroup.get() == sel.get();
}

void MsgGroup::postMsg(uint32_t id) { CompanyMsgCenter::getInstance().postGroupMsg(m_groupNo, id); }

void MsgGroup::postWndMsg(uint32_t id, const void* sender) {
    CompanyMsgCenter::getInstance().postWndMsg(m_groupNo, id, sender);
}

// Announces nothing itself: callers follow it with onSelItemChanged. An empty key leaves the item
// cleared.
void MsgGroup::selectCodeUnchecked(const CodeKey& key) {
    m_selItem.clear();
    if (key.empty()) return;
    m_selItem.kind = SelItemKey::KindCode;
    m_selItem.code = key;
    m_selItem.setHedgeType(HedgeType::Speculation);
}

bool MsgGroup::setSelItemKey(const SelItemKey& item, const void* sender) {
    if (!isValid(item)) VX_ASSERT_FAIL();
    if (item == m_selItem) {
        postWndMsg(kMsgSelItemAgain, sender);
        return false;
    }
    // Saved before the item is replaced, as the notice below is due when either the old or the new
    // item has a direction. Going from Buy to an item with none still sends it.
    const DirectionType oldDirection = m_selItem.direction;
    m_selItem = item;
    onSelItemChanged(sender, true);
    if (oldDirection != kNoDirection || m_selItem.direction != kNoDirection)
        postMsg(kMsgSelDirChanged);
    return true;
}

bool MsgGroup::setSelCodeKey(const CodeKey& key, const void* sender) {
    if (key.empty()) VX_ASSERT_FAIL();
    // Only a plain code selection counts as the same here; a position on the same instrument is
    // replaced by the code. selCode is looser and accepts any item with that code.
    if (m_selItem.kind == SelItemKey::KindCode && CodeKey::isSameCode(m_selItem.code, key)) {
        postWndMsg(kMsgSelItemAgain, sender);
        return false;
    }
    const DirectionType oldDirection = m_selItem.direction;
    selectCodeUnchecked(key);
    onSelItemChanged(sender, true);
    if (oldDirection != kNoDirection || m_selItem.direction != kNoDirection)
        postMsg(kMsgSelDirChanged);
    return true;
}

bool MsgGroup::selCode(const CodeKey& key) {
    if (key.empty()) VX_ASSERT_FAIL();
    if (!m_selItem.code.empty() && CodeKey::isSameCode(m_selItem.code, key)) {
        postWndMsg(kMsgSelItemAgain, nullptr);
        return false;
    }
    selectCodeUnchecked(key);
    // selGroupCode brings selections from the link through here, hence false: sending them back
    // would echo them.
    onSelItemChanged(nullptr, false);
    return true;
}

bool MsgGroup::setSelPosKey(const PosKey& pos) {
    if (pos.code.empty()) VX_ASSERT_FAIL();
    // Any non-zero result counts as the same position, while the spread overload below accepts
    // only 1.
    if (m_selItem.compare(pos) != 0) {
        postWndMsg(kMsgSelItemAgain, nullptr);
        return false;
    }
    m_selItem = pos;
    onSelItemChanged(nullptr, true);
    // Sent on every change, without comparing directions as setSelItemKey does, and not coalesced.
    postWndMsg(kMsgSelDirChanged, nullptr);
    return true;
}

bool MsgGroup::setSelPosKey(int32_t detailId) {
    if (detailId == 0) VX_ASSERT_FAIL();
    const bool isDetail = m_selItem.kind == SelItemKey::KindArbDPos;
    if (isDetail && m_selItem.detailId == 0) VX_ASSERT_FAIL();
    if (detailId == m_selItem.detailId) {
        if (isDetail) {
            postWndMsg(kMsgSelItemAgain, nullptr);
            return false;
        }
        // Only a detail position carries an id: the item is replaced below.
        VX_ASSERT_FAIL();
    }
    m_selItem.clear();
    m_selItem.kind = SelItemKey::KindArbDPos;
    m_selItem.detailId = detailId;
    onSelItemChanged(nullptr, true);
    postWndMsg(kMsgSelDirChanged, nullptr);
    return true;
}

bool MsgGroup::setSelPosKey(const ArbPosKeyView& pos) {
    if (pos.getTradeCodeKey().empty()) VX_ASSERT_FAIL();
    if (m_selItem.compare(pos) == 1) {
        postWndMsg(kMsgSelItemAgain, nullptr);
        return false;
    }
    m_selItem.setArbPosKey(pos);
    onSelItemChanged(nullptr, true);
    postWndMsg(kMsgSelDirChanged, nullptr);
    return true;
}

// Fits the direction to the positions held and returns true only if it changed; callers decide
// what to post. With Buy set and only Sell held it becomes Sell, with neither held it is cleared,
// and with Buy held it stays. Without an account or a valid item it is left alone.
bool MsgGroup::updateSelDirection() {
    if (!m_selAccGroup || !isValid(m_selItem)) return false;
    // Spreads never take a direction from positions.
    if (m_selItem.kind == SelItemKey::KindArbPos || m_selItem.code.getType() == CKT_ARB) return false;
    const CodeKey tradeKey = m_selItem.code.getTradeCodeKey();
    // A code of another type may still have a spread as its trade code, so the trade key is
    // checked too.
    if (tradeKey.getType() == CKT_ARB) return false;
    const HedgeType hedge = m_selItem.getFirstHedge();
    auto held = [&](DirectionType d) { return isHeld(m_selAccGroup, tradeKey, d, hedge); };
    if (m_selItem.direction != kNoDirection) {
        if (held(m_selItem.direction)) return false;
        const DirectionType other = opposite(m_selItem.direction);
        m_selItem.direction = held(other) ? other : kNoDirection;
        return true;
    }
    // Buy is tried first, so it wins when both sides are held.
    for (DirectionType d : {DirectionType::Buy, DirectionType::Sell}) {
        if (held(d)) {
            m_selItem.direction = d;
            return true;
        }
    }
    return false;
}

void MsgGroup::onSelItemChanged(const void* sender, bool toLink) {
    // The result is not needed, since the item event below goes out in any case.
    updateSelDirection();
    postWndMsg(kMsgSelItemChanged, sender);
    // The sibling quote program follows the linked group; a selection that
    // came from it is not sent back.
    HVClientLink& link = HVClientLink::getInstance();
    if (toLink && m_groupNo == link.linkedGroup() && link.isAccepted() && !m_selItem.code.empty())
        link.sendCodeKey(m_selItem.code);
}

void MsgGroup::takeDefSelAccGroup(const SelAccGroup& selection) {
    if (m_selAccGroup.get() == selection.get()) return;
    // Replaced before the update, because the direction must be looked up in the new selection's
    // positions.
    m_selAccGroup = selection;
    postMsg(kMsgSelAccChanged);
    if (updateSelDirection()) postMsg(kMsgSelItemChanged);
}

void MsgGroup::onMsg(WndMsgNotified& notified, uint32_t id, const void* payload) {
    // Updated before the handlers run, so they already read the new direction. The extra notice is
    // queued as its own delivery, and its id does not lead back into this branch.
    if (id == kMsgPositionsQueried && updateSelDirection())
        postMsg(kMsgSelItemChanged);
    m_info.dispatch(notified, id, payload);
}
