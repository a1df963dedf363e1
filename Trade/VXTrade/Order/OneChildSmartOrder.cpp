/*
 * Builds, saves and reloads the chain nodes that own parameters, an instrument with its account,
 * or a single child. On saving, each class layer adds its keys to the same object, and the child
 * goes into a nested one, so a whole chain is written by recursion. Loading takes two steps: the
 * constructor reads the node's own keys, then loadOrder builds the child, which needs
 * shared_from_this and so cannot happen during construction.
 */
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"

#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

template <class B>
SmartOrderExBaseT<B>::SmartOrderExBaseT(const InsertOrderInfo& info, const std::shared_ptr<SmartOrderBase>& parent)
    : B(parent), m_info(info) {
    if (m_info.volume == 0) VX_ASSERT_FAIL();
}

template <class B>
SmartOrderExBaseT<B>::SmartOrderExBaseT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : B(parent, obj) {
    m_info.load(obj);
}

template <class B>
FieldValue SmartOrderExBaseT<B>::getValue(int field) const {
    FieldValue value = B::getValue(field);
    return value.isEmpty() ? m_info.getValue(field) : value;
}

template <class B>
const wchar_t* SmartOrderExBaseT<B>::getText(int field, ItemTextColor& cell) const {
    if (const wchar_t* text = B::getText(field, cell)) return text;
    return m_info.getText(field, cell);
}

template <class B>
void SmartOrderExBaseT<B>::save_rr(JObjMut& obj) const {
    m_info.save(obj);
    B::save_rr(obj);
}

// The template bodies live in this .cpp, so another base class needs its own instantiation line or
// its users fail to link.
template class SmartOrderExBaseT<SmartOrderBase>;
template class SmartOrderExBaseT<CloseSmartOrders>;

template <class B>
SmartOrderFullBaseT<B>::SmartOrderFullBaseT(const AccKey& account, CodeKey tradeCode, const InsertOrderInfo& info,
                                            const std::shared_ptr<SmartOrderBase>& parent)
    : SmartOrderExBaseT<B>(info, parent), m_tradeCode(std::move(tradeCode)), m_accountId(account.getAccountID()) {}

template <class B>
SmartOrderFullBaseT<B>::SmartOrderFullBaseT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : SmartOrderExBaseT<B>(parent, obj),
      m_tradeCode(CodeInfos::getInstance().loadTradeCodeKey(JObj(obj))),
      m_accountId(obj.get("r").isInt() ? obj.get("r").toInt() : 0) {}

template <class B>
void SmartOrderFullBaseT<B>::save_rr(JObjMut& obj) const {
    SmartOrderExBaseT<B>::save_rr(obj);
    if (const TradeCodeKey* key = m_tradeCode.asTradeCodeKey()) key->saveTo(obj);
    obj.addInt("r", m_accountId);
}

template <class B>
std::shared_ptr<AccountBase> SmartOrderFullBaseT<B>::getAccRef() const {
    // Tested before the cast to unsigned, where -1 would turn into 4294967295 and be looked up as
    // an id.
    if (m_accountId <= 0) return nullptr;
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(m_accountId));
}

template class SmartOrderFullBaseT<SmartOrderBase>;

template <class B>
void OneChildSmartOrderBaseT<B>::saveChild(JObjMut& obj) const {
    if (m_child) {
        JObjMut child = obj.addObj("pso0");
        m_child->save_rr(child);
        return;
    }
    // Having no child is expected while waiting for a trigger or after the end. In another state
    // it is recorded, and the object is still saved, without "pso0".
    const uint16_t flags = this->getFlags();
    if (!(flags & (SmartOrderBase::kWaitTrigger | SmartOrderBase::kFinished | SmartOrderBase::kCancelled)))
        VX_ASSERT_FAIL();
}

template <class B>
bool OneChildSmartOrderBaseT<B>::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package,
                                               size_t ruleIndex) {
    // The old child is moved out before its release, so the holder is already empty while it runs.
    if (SmartOrderRef old = std::move(m_child)) {
        VX_ASSERT_FAIL();
        old->release();
    }
    // A null result is stored as well: false means the node now has no child.
    m_child = package.newOrderNoCloseEx_rw(accNode, ruleIndex, this->shared_from_this());
    return m_child != nullptr;
}

template <class B>
bool OneChildSmartOrderBaseT<B>::loadOrder(AccSmartOrderBase& accNode, const JValue& obj) {
    if (m_child) VX_ASSERT_FAIL();
    const JValue childObj = obj.isObj() ? obj.get("pso0") : JValue();
    // A node may have been saved without a child, so a missing "pso0" counts as a successful load.
    if (!childObj.isObj()) return true;
    SmartOrderRef child = newSmartOrder(accNode, this->shared_from_this(), childObj);
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Installed before its own loadOrder, so the node already has its child while the deeper
    // levels load. If one of those fails, false goes up and the child stays in place.
    m_child = child;
    return child->loadOrder(accNode, childObj);
}

template class OneChildSmartOrderBaseT<SmartOrderExBase>;
template class OneChildSmartOrderBaseT<SmartOrderFullBaseT<SmartOrderBase>>;
