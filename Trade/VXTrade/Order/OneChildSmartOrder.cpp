#include "Trade/VXTrade/Order/OneChildSmartOrder.h"

#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

SmartOrderExBase::SmartOrderExBase(const InsertOrderInfo& info, const std::shared_ptr<SmartOrderBase>& parent)
    : SmartOrderBase(parent), m_info(info) {
    if (m_info.volume == 0) VX_ASSERT_FAIL();
}

SmartOrderExBase::SmartOrderExBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : SmartOrderBase(parent, obj) {
    m_info.load(obj);
}

FieldValue SmartOrderExBase::getValue(int field) const {
    FieldValue value = SmartOrderBase::getValue(field);
    return value.isEmpty() ? m_info.getValue(field) : value;
}

const wchar_t* SmartOrderExBase::getText(int field, ItemTextColor& cell) const {
    if (const wchar_t* text = SmartOrderBase::getText(field, cell)) return text;
    return m_info.getText(field, cell);
}

void SmartOrderExBase::save_rr(JObjMut& obj) const {
    m_info.save(obj);
    SmartOrderBase::save_rr(obj);
}

template <class B>
void OneChildSmartOrderBaseT<B>::saveChild(JObjMut& obj) const {
    if (m_child) {
        JObjMut child = obj.addObj("pso0");
        m_child->save_rr(child);
        return;
    }
    const uint16_t flags = this->getFlags();
    if (!(flags & (SmartOrderBase::kWaitTrigger | SmartOrderBase::kFinished | SmartOrderBase::kCancelled)))
        VX_ASSERT_FAIL();
}

template <class B>
bool OneChildSmartOrderBaseT<B>::loadOrder(AccSmartOrderBase& accNode, const JValue& obj) {
    if (m_child) VX_ASSERT_FAIL();
    const JValue childObj = obj.isObj() ? obj.get("pso0") : JValue();
    if (!childObj.isObj()) return true;
    SmartOrderRef child = newSmartOrder(accNode, this->shared_from_this(), childObj);
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_child = child;
    return child->loadOrder(accNode, childObj);
}

template class OneChildSmartOrderBaseT<SmartOrderExBase>;
