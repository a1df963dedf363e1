/*
 * Gathers a market's status values from a block and passes them to QuoteDataMgr when the block
 * ends. Each begin resets the fields, so nothing of the previous block is passed on for a value
 * this one leaves out. The name-table variant tries the shared items first, then three of its own,
 * and leaves the hand-over to the base class.
 */
#include "VXQuotation/Vexo/Parser/MarketStatusDPParser.h"

#include <thread>

#include "Include/VXLog.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

// The server's status items have fixed types; another type is read as
// nothing, never past its value.
bool readInt(const DynPackageParser::Item& item, const uint8_t* value, int32_t& out) {
    // The width follows the type given with the item, not its id. On any other type out is not
    // written, so the caller's field stays as it was. Int8 is read unsigned: the byte 0xFF gives
    // 255, not -1.
    switch (item.type) {
    case DynPackageParser::IT_Int8: out = DynPackageParser::readUInt8(value); return true;
    case DynPackageParser::IT_Int16: out = DynPackageParser::readInt16(value); return true;
    case DynPackageParser::IT_Int32: out = DynPackageParser::readInt32(value); return true;
    default: VX_ASSERT_FAIL(); return false;
    }
}

}  // namespace

void MarketStatusDataDPParser::OnPackageBegin(const uint8_t*, uint32_t) {
    m_marketId = 0;
    m_status = -1;
    m_value82 = -1;
    m_value83 = -1;
    m_tradingDay = -1;
}

// True means that the id is known, even if its value had the wrong type; readInt has reported that
// by then.
bool MarketStatusDataDPParser::statusItem(const Item& item, const uint8_t* value) {
    switch (item.id) {
    case 11: readInt(item, value, m_marketId); return true;
    case 80: readInt(item, value, m_status); return true;
    case 82: readInt(item, value, m_value82); return true;
    case 83: readInt(item, value, m_value83); return true;
    case 20: readInt(item, value, m_tradingDay); return true;
    default: return false;
    }
}

bool MarketStatusDataDPParser::onItem(const Item& item, const uint8_t* value) {
    // An unknown id is reported, but the block goes on.
    if (!statusItem(item, value)) VX_ASSERT_FAIL();
    return true;
}

void MarketStatusDataDPParser::OnPackageEnd() {
    QuoteDataMgr::getInstance().updateMarketStatus(m_marketId, m_status, m_value82, m_value83, m_tradingDay);
}

void NameTableStatusDPParser::OnPackageBegin(const uint8_t* block, uint32_t length) {
    MarketStatusDataDPParser::OnPackageBegin(block, length);
    m_value21 = 0;
    m_value22 = 0;
    m_value100 = 0;
}

bool NameTableStatusDPParser::onItem(const Item& item, const uint8_t* value) {
    if (statusItem(item, value)) return true;
    int32_t v = 0;
    switch (item.id) {
    case 21: readInt(item, value, m_value21); break;
    case 22: readInt(item, value, m_value22); break;
    case 100:
        // An Int32 is cut to its low 16 bits here: 70000 would be kept as 4464.
        if (readInt(item, value, v)) m_value100 = static_cast<int16_t>(v);
        break;
    default: VX_ASSERT_FAIL(); break;
    }
    return true;
}

void NameTableStatusDPParser::OnPackageEnd() {
    VXLOG_INFO("NameTableStatusDPParser: 0x{:X}, {}, {}, {}, {}\r\n",
               std::hash<std::thread::id>()(std::this_thread::get_id()), m_marketId, m_status, m_value82, m_value83);
    MarketStatusDataDPParser::OnPackageEnd();
}
