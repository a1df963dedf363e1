/*
 * Lets a window read and change the selection it shares with the other windows of its message
 * group. An operation locks the weak link for the length of its call, changes the group's item or
 * account, then posts the matching notices. Direct changes to the item name this window as the
 * sender; changes that follow from a position row or another account go without one.
 */
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

namespace {
// Handed out by reference when the window has no group, so they need static lifetime; a temporary
// would dangle.
const SelItemKey kNoItem;
const SelAccGroup kNoSelection;
}  // namespace

VXWndMsgGroupHandler::VXWndMsgGroupHandler() {
    std::shared_ptr<MsgGroup> joined = CompanyMsgCenter::getInstance().getGroup();
    if (!joined) {
        // m_group stays empty here, so later operations on this window take their no-group path.
        VX_ASSERT_FAIL();
        return;
    }
    joined->threadInfo().add(this);
    m_group = joined;
}

VXWndMsgGroupHandler::~VXWndMsgGroupHandler() {
    // The group's set holds raw pointers, so the window must take itself out before it is gone.
    if (std::shared_ptr<MsgGroup> g = group()) g->threadInfo().remove(this);
}

void VXWndMsgGroupHandler::setGroup() {
    std::shared_ptr<MsgGroup> current = group();
    if (!current) {
        VX_ASSERT_FAIL();
        return;
    }
    std::shared_ptr<MsgGroup> first = CompanyMsgCenter::getInstance().getGroup();
    if (first == current) return;
    // The old set is left before the new one is joined. The destructor knows only m_group, so an
    // entry left in another set would outlive the window.
    current->threadInfo().remove(this);
    first->threadInfo().add(this);
    m_group = first;
}

bool VXWndMsgGroupHandler::setGroupSelItem(const SelItemKey& item) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    return g->setSelItemKey(item, asSender());
}

bool VXWndMsgGroupHandler::setGroupSelItem(const CodeKey& key) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    return g->setSelCodeKey(key, asSender());
}

bool VXWndMsgGroupHandler::setGroupSelCode(const CodeInfoPtr& info) {
    // The group is tested first, so its absence is recorded even for a null instrument. A null
    // instrument alone answers false and leaves the selection as it was.
    if (!group()) return VX_ASSERT_FAIL(), false;
    if (!info) return false;
    return setGroupSelItem(CodeKey(*info));
}

bool VXWndMsgGroupHandler::setGroupSelItemHedgeType(HedgeType hedge) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    // The flag is stored first, so the direction is worked out for the item as it now stands.
    g->selItem().setHedgeType(hedge);
    g->updateSelDirection();
    g->postWndMsg(kMsgSelItemChanged, asSender());
    if (g->selItem().direction != DirectionType{}) g->postMsg(kMsgSelDirChanged);
    return true;
}

bool VXWndMsgGroupHandler::setGroupSelItemDirType(DirectionType direction) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    // An equal direction posts nothing, so a window that answers the notice by setting the same
    // direction again does not start a loop.
    if (g->selItem().direction == direction) return false;
    g->selItem().direction = direction;
    g->postWndMsg(kMsgSelItemChanged, asSender());
    g->postMsg(kMsgSelDirChanged);
    return true;
}

// The reference points into the group, so a later selection by another window shows through it.
// Copy the item to keep its value across a change.
const SelItemKey& VXWndMsgGroupHandler::getGroupSelItemKey() {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), kNoItem;
    // The list keeps the group alive while it is listed.
    return g->selItem();
}

bool VXWndMsgGroupHandler::setGroupSelAccGroup(const SelAccGroup& selection) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    // Compares the objects behind the handles, not their contents: selecting the same object again
    // posts nothing and leaves the default alone.
    if (g->selAccGroup().get() == selection.get()) return false;
    g->selAccGroup() = selection;
    g->postMsg(kMsgSelAccChanged);
    if (g->updateSelDirection()) g->postMsg(kMsgSelItemChanged);
    AccountMgr::getInstance().setDefSelAccGroup(selection);
    return true;
}

const SelAccGroup& VXWndMsgGroupHandler::getGroupSelAccGroup() {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), kNoSelection;
    return g->selAccGroup();
}

std::shared_ptr<Account> VXWndMsgGroupHandler::getAccRef() {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), nullptr;
    // An empty selection also gives null, but without a record.
    const auto& ref = g->selAccGroup().get();
    return ref ? ref->toAccount() : nullptr;
}

void VXWndMsgGroupHandler::postGroupMsg(uint32_t id) {
    if (std::shared_ptr<MsgGroup> g = group()) g->postMsg(id);
}

bool VXWndMsgGroupHandler::clickGroupPosition(const PosKey& pos) {
    return selectPosition(pos, kMsgPositionClick);
}

bool VXWndMsgGroupHandler::dbclickGroupPosition(const PosKey& pos) {
    return selectPosition(pos, kMsgPositionDbClick);
}

bool VXWndMsgGroupHandler::clickGroupPosition(int32_t detailId) {
    return selectPosition(detailId, kMsgPositionClick);
}

bool VXWndMsgGroupHandler::dbclickGroupPosition(int32_t detailId) {
    return selectPosition(detailId, kMsgPositionDbClick);
}

bool VXWndMsgGroupHandler::clickGroupPosition(const ArbPosKeyView& pos) {
    return selectPosition(pos, kMsgPositionClick);
}

bool VXWndMsgGroupHandler::dbclickGroupPosition(const ArbPosKeyView& pos) {
    return selectPosition(pos, kMsgPositionDbClick);
}

// The key's type picks the setSelPosKey overload. The definition can stay in this file because the
// six click operations above are its callers.
template <class Key>
bool VXWndMsgGroupHandler::selectPosition(const Key& pos, uint32_t clickMsg) {
    std::shared_ptr<MsgGroup> g = group();
    if (!g) return VX_ASSERT_FAIL(), false;
    // The click is told whether or not the item changed; the caller learns which.
    const bool changed = g->setSelPosKey(pos);
    // Posted after the selection, so a window that reads the group's item on the click finds the
    // clicked row.
    g->postMsg(clickMsg);
    return changed;
}
