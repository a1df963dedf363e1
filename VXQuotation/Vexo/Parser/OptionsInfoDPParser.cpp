/*
 * Builds one OptionInfo per block and appends it to m_infos, from where takeInfos hands the
 * records over. The begin creates the record, the items fill it, and the end files it if a usable
 * code and market came. Because the catalogue key is formed only at the end, items 10 and 11 may
 * come in either order.
 */
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"

#include <string>

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"

void OptionsInfoDPParserBase::OnPackageBegin(const uint8_t*, uint32_t) {
    // The previous record stays in the list only.
    m_info = std::make_shared<OptionInfo>();
    m_code = {};
    m_marketId = 0;
    m_hasMarket = false;
}

bool OptionsInfoDPParserBase::onItem(const Item& item, const uint8_t* value) {
    OptionInfo& info = *m_info;
    switch (item.id) {
    case 6:
        if (isType(item, IT_Float)) info.volatility = static_cast<double>(readFloat(value));
        return true;
    case 10:
        if (isType(item, IT_String)) m_code = readString(value);
        return true;
    case 11:
        if (isType(item, IT_Int16)) {
            m_marketId = readInt16(value);
            // The flag, not the value, tells whether item 11 came, so a market id of 0 is
            // accepted.
            m_hasMarket = true;
        }
        return true;
    case 3001:
        if (isType(item, IT_String)) info.setUnderlyingCode(reinterpret_cast<const char*>(value));
        return true;
    case 3003:
        if (isType(item, IT_Int8)) {
            const uint8_t style = readUInt8(value);
            // The numbers 0 and 1 become the characters '0' and '1'. Any other number is stored as
            // plain 0, which differs from the character '0'.
            info.exerciseStyle = style == 0 ? '0' : style == 1 ? '1' : 0;
        }
        return true;
    case 3005:
        if (isType(item, IT_Int32)) info.optionDate = readInt32(value);
        return true;
    case 3006:
        if (isType(item, IT_Int32)) info.optionUnit = readInt32(value);
        return true;
    // These ids are checked for their type and not stored; listing them keeps them out of the
    // default branch.
    case 3002: case 3007: case 3014: case 3015: case 3016: case 3017: isType(item, IT_Int8); return true;
    case 3004: case 3008: case 3009: case 3010: case 3011: case 3012: case 3013: isType(item, IT_Float); return true;
    case 3018: isType(item, IT_Int32); return true;
    case 3027: isType(item, IT_String); return true;
    default: VX_ASSERT_FAIL(); return true;
    }
}

void OptionsInfoDPParserBase::OnPackageEnd() {
    // Without its instrument the record could be filed under no key.
    if (m_code.empty() || m_code.size() > VXCodeKey::kMaxCode || !m_hasMarket) {
        // The code is cut to one character beyond the limit, so the record stays short and still
        // shows that the code was too long.
        VXLOG_WARN("option information without a usable instrument ({}:\"{}\") dropped", m_marketId,
                   std::string(m_code.substr(0, VXCodeKey::kMaxCode + 1)));
        return;
    }
    // A full list keeps what it has and drops the new record; takeInfos makes room again.
    if (m_infos.size() >= kMaxInfos) {
        VXLOG_WARN("option information {}:{} dropped: {} records not taken yet", m_marketId, m_code, m_infos.size());
        return;
    }
    m_info->code = CodeInfos::getInstance().getVXCodeKey(m_marketId, m_code);
    if (!m_info->code) return;
    // m_info is null from here on, so items may come again only after the next OnPackageBegin.
    m_infos.push_back(std::move(m_info));
}
