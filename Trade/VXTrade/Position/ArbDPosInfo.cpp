#include "Trade/VXTrade/Position/ArbDPosInfo.h"

#include <algorithm>
#include <limits>

#include "VXUtility/Json/Json.h"

namespace {

constexpr size_t kMaxLegs = 4;

}  // namespace

ArbDPosInfo::ArbDPosInfo(const JValue& obj) {
    const JValue ad0 = obj["ad0"];
    if (ad0.isArr()) {
        const JValue id = JArr(ad0)[1];
        if (id.isInt()) m_id = id.toInt();
    }
    const JValue ab1 = obj["ab1"];
    if (!ab1.isArr()) return;
    const JArr legs(ab1);
    for (size_t i = 0; i < legs.size() && i < kMaxLegs; ++i) {
        const JValue adl0 = legs[i]["adl0"];
        const JValue acc = adl0.isArr() ? JArr(adl0)[0] : JValue();
        const uint64_t id = acc.isUInt() ? acc.toUInt() : 0;
        m_legAccounts.push_back(id <= std::numeric_limits<uint32_t>::max() ? static_cast<int32_t>(id) : 0);
    }
}

bool ArbDPosInfo::hasAccount(int32_t accountId) const {
    return std::find(m_legAccounts.begin(), m_legAccounts.end(), accountId) != m_legAccounts.end();
}
