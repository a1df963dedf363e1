/*
 * Gives order rules their identity and shared storage: id, name and type are written by save and
 * read back by the loading constructor. A rule built from parameters draws a new id, a loaded one
 * keeps its stored id, and a clone gets 0. Derived classes call save here before adding their own
 * key.
 */
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

#include <limits>
#include <utility>

#include "Halvane/LocalData/LocalIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// "or1" is written unsigned; anything but a non-negative integer reads as no id.
int32_t storedId(const JValue& obj) {
    const JValue id = obj.get("or1");
    if (!id.isUInt()) return 0;
    const uint64_t value = id.toUInt(0);
    // The full unsigned 32-bit range is accepted because save casts the signed id to unsigned: an
    // id of -1 is stored as 4294967295 and comes back as -1.
    if (value > std::numeric_limits<uint32_t>::max()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::wstring storedName(const JValue& obj) {
    const JValue name = obj.get("or0");
    return name.isStr() ? to_wideFromUtf8(name.toUtf8()) : std::wstring();
}

}  // namespace

OrderRuleBase::OrderRuleBase(std::wstring name) : m_id(newRuleID()), m_name(std::move(name)) {}

OrderRuleBase::OrderRuleBase(const JValue& obj) : m_id(storedId(obj)), m_name(storedName(obj)) {}

// Uses getName rather than the member, so the source's lock is held while its name is copied.
OrderRuleBase::OrderRuleBase(CloneOf from) : m_id(0), m_name(from.source.getName()) {}

int32_t OrderRuleBase::newRuleID() { return LocalIds::take(LocalIds::RuleID); }

void OrderRuleBase::save(JObjMut& obj) const {
    obj.add("or0", getName());
    obj.addUInt("or1", static_cast<uint32_t>(m_id));
    obj.addUInt("j", getType());
}

bool OrderRuleBase::checkInfo(const InsertOrderInfo& info, std::wstring& reason) const {
    (void)info;
    (void)reason;
    return true;
}

bool checkOpeningOrder(const InsertOrderInfo& info, std::wstring& reason) {
    if (info.offsetFlag == '0') return true;
    reason = L"不支持平仓";
    return false;
}

bool OrderRuleBase::getText(int field, std::wstring& text) const {
    (void)field;
    (void)text;
    return false;
}

std::wstring OrderRuleBase::getName() const {
    std::lock_guard lock(m_nameLock);
    return m_name;
}

void OrderRuleBase::setName(std::wstring name) {
    std::lock_guard lock(m_nameLock);
    m_name = std::move(name);
}

JValue readOwnRuleKey(const JValue& owner, const char* key) {
    const JValue own = owner.get(key);
    // The record is made here, so callers only test isValid and return.
    if (!own.isArr()) {
        VX_ASSERT_FAIL();
        return JValue();
    }
    return own;
}
