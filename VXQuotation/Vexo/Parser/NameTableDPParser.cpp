/*
 * Turns a market's name table into CodeInfo records and gives them to the CodeInfos catalogue at
 * the end of the block. Head items set the market, the version stamp and the mode; each row is
 * collected in m_row, built into a record and filed by mode and action. Market and mode have to be
 * read before the rows, since the market goes into each row's key and the mode decides which list
 * takes the row.
 */
#include "VXQuotation/Vexo/Parser/NameTableDPParser.h"

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// On a mismatch the caller skips the value, so the field keeps what it had.
bool expect(uint8_t type, uint8_t expected) {
    if (type == expected) return true;
    VX_ASSERT_FAIL();
    return false;
}

}  // namespace

void NameTableDPParser::reset() {
    m_marketId = 0;
    m_stamp = {};
    m_mode = -1;
    m_rowCount = 0;
    m_row = {};
    m_added.clear();
    m_modified.clear();
    m_removed.clear();
}

void NameTableDPParser::OnPackageBegin(const uint8_t*, uint32_t) { reset(); }

bool NameTableDPParser::onItem(const Item& item, const uint8_t* value) {
    switch (item.id) {
    case 11:
        if (expect(item.type, IT_Int16)) m_marketId = readUInt16(value);
        break;
    case 21:
        if (expect(item.type, IT_Int32)) m_stamp.value1 = readInt32(value);
        break;
    case 22:
        if (expect(item.type, IT_Int32)) m_stamp.value2 = readInt32(value);
        break;
    case 100:
        if (expect(item.type, IT_Int16)) m_stamp.value3 = readInt16(value);
        break;
    case 101:
        if (expect(item.type, IT_Int8)) m_mode = readUInt8(value);
        break;
    default: VX_ASSERT_FAIL(); break;
    }
    return true;
}

void NameTableDPParser::OnArrayBegin(uint32_t count) {
    m_rowCount = count;
    // Rows go to one list in a full table; the count fits the block already.
    if (m_mode == 0) m_added.reserve(count);
}

// Each row starts from the defaults, so an item it leaves out shows as not sent and does not
// repeat the previous row's value.
void NameTableDPParser::OnArrayRowBegin(uint32_t) { m_row = {}; }

void NameTableDPParser::OnArrayItem(uint32_t, int32_t id, const uint8_t* value, uint8_t type) {
    Row& r = m_row;
    switch (id) {
    case 2:
        if (expect(type, IT_String)) r.code = readString(value);
        break;
    case 3:
        if (expect(type, IT_UString)) r.name = readUString(value);
        break;
    case 10:
        // The flag records that the item came, so buildRecord also asks for a key when the text
        // sent was empty.
        if (expect(type, IT_String)) {
            r.vxCode = readString(value);
            r.hasVxCode = true;
        }
        break;
    case 13:
        if (expect(type, IT_Float)) r.priceTick = readFloat(value);
        break;
    case 14:
        if (expect(type, IT_Int8)) r.priceDecimals = readUInt8(value);
        break;
    case 15:
        if (expect(type, IT_Int16)) r.volumeUnit = readUInt16(value);
        break;
    case 16:
        if (expect(type, IT_Int32)) r.priceRate = readInt32(value);
        break;
    case 17:
        if (expect(type, IT_Int8)) r.groupIndex = readUInt8(value);
        break;
    case 18:
        if (expect(type, IT_Int8)) r.attribute = readUInt8(value);
        break;
    case 19:
        if (expect(type, IT_Int32)) r.multiple = readInt32(value);
        break;
    case 102:
        if (expect(type, IT_Int8)) r.action = readUInt8(value);
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

CodeInfoPtr NameTableDPParser::buildRecord() const {
    const Row& r = m_row;
    auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
    info->setIsCurrent(true);
    if (r.hasVxCode) info->setVXCodeKey(CodeInfos::getInstance().getVXCodeKey(m_marketId, r.vxCode));
    // The catalogue keys records by their display code: a row without one is
    // reported and still filed.
    if (r.code.empty()) VX_ASSERT_FAIL();
    else info->setBRCode(r.code);
    // Fields the row did not carry are not touched, so the new CodeInfo keeps its own values for
    // them. The number -1 can mean "not sent" because the one-byte and two-byte items are read
    // unsigned. Zero is a real value and is stored, while a negative priceRate or multiple from
    // the block, say -5, counts as not sent.
    if (!r.name.empty()) info->setName(r.name);
    if (r.priceTick != INVALID_VALUE) info->priceTick = r.priceTick;
    if (r.priceDecimals >= 0) info->priceDecimals = static_cast<uint8_t>(r.priceDecimals);
    if (r.volumeUnit >= 0) info->volumeUnit = static_cast<uint16_t>(r.volumeUnit);
    if (r.priceRate >= 0) info->priceRate = static_cast<int32_t>(r.priceRate);
    if (r.groupIndex >= 0) info->setGroupIdx(static_cast<uint32_t>(r.groupIndex));
    if (r.attribute >= 0) info->quoteAttribute = static_cast<uint8_t>(r.attribute);
    if (r.multiple >= 0) info->setContractMultiple(static_cast<int32_t>(r.multiple));
    // Called last, once the fields that the row carries are in place.
    info->buildVarietyKey();
    return info;
}

void NameTableDPParser::OnArrayRowEnd(uint32_t) {
    CodeInfoPtr record = buildRecord();
    // In a full table the row's action is ignored: each row is an instrument to add.
    if (m_mode == 0) {
        m_added.push_back(std::move(record));
        return;
    }
    switch (m_row.action) {
    case 1: m_added.push_back(std::move(record)); break;
    case 0: m_modified.push_back(std::move(record)); break;
    case 2: m_removed.push_back(std::move(record)); break;
    // An incremental row without item 102 still has action -1 and ends here; its record is thrown
    // away and the other rows go on.
    default:
        VXLOG_WARN("name table of market {}: row {} without a usable action {}", m_marketId, m_row.code,
                   m_row.action);
        VX_ASSERT_FAIL();
        break;
    }
}

void NameTableDPParser::OnPackageEnd() {
    CodeInfos& infos = CodeInfos::getInstance();
    // This runs for a block without rows too: the catalogue then gets empty lists together with
    // the stamp.
    if (m_mode == 0) infos.updateMarketCodes(m_marketId, m_stamp, m_added);
    else infos.updateMarketCodes(m_marketId, m_stamp, m_added, m_modified, m_removed);
    // Lets go of the records at once instead of holding them until the next block begins.
    reset();
}
