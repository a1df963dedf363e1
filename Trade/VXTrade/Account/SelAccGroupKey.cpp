/*
 * Turns a kind and id pair into JSON and back, and resolves it to a live account or group. Bad
 * stored input falls back to zeros, and a kind that names nothing is caught only when the key is
 * resolved. A key holds no reference to its object, so each resolve asks the account manager anew.
 */
#include "Trade/VXTrade/Account/SelAccGroupKey.h"

#include <limits>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"

namespace {

// A stored member as an unsigned 32-bit number, or 0 unless it is a
// non-negative integer that fits.
uint32_t memberOf(const JValue& obj, const char* key) {
    const JValue v = obj[key];
    if (!v.isUInt()) return 0;
    const uint64_t n = v.toUInt(0);
    // A larger number becomes 0 rather than being cut: 4294967301 cast to 32 bits would be 5,
    // possibly another object's id.
    return n <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

SelAccGroupKey::SelAccGroupKey(const JValue& obj) {
    if (!obj.isObj()) return;
    const uint32_t type = memberOf(obj, "agk0");
    // A kind such as 3 passes through here and ends in the default branch on lookup.
    m_type = type <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(type) : kNone;
    m_id = memberOf(obj, "agk2");
}

void SelAccGroupKey::toJson(JObjMut& obj) const {
    obj.addInt("agk0", m_type);
    obj.addUInt("agk2", m_id);
}

SelAccGroupKey::SelAccGroupKey(const std::shared_ptr<Account>& account) {
    if (!VX_ASSERT(account)) return;
    m_type = kAccount;
    m_id = account->getID();
}

SelAccGroup SelAccGroupKey::getSelAccGroup() const {
    switch (m_type) {
        case kAccount: return SelAccGroup(AccountMgr::getInstance().getAccRef(m_id));
        case kGroup: return SelAccGroup(AccountMgr::getInstance().getAccGroupRefByID(m_id));
        default: VX_ASSERT_FAIL(); return {};
    }
}

std::shared_ptr<SelAccGroupBase> SelAccGroupKey::getSelRef() const {
    switch (m_type) {
        case kAccount: return AccountMgr::getInstance().getAccRef(m_id);
        case kGroup: return AccountMgr::getInstance().getAccGroupRefByID(m_id);
        default: VX_ASSERT_FAIL(); return nullptr;
    }
}
