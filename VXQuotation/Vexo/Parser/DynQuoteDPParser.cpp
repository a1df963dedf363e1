/*
 * Turns quote blocks into snapshots and publishes them. OnPackageBegin makes a blank snapshot,
 * item 11 swaps in a copy of the instrument's current one if there is any, later items overwrite
 * single fields, and OnPackageEnd checks day and time before handing the result over. Item 11 has
 * to precede the value items, because the swap discards what was stored before it. The derived
 * parsers deal with their own item ids first and leave the rest to the base class.
 */
#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"

#include "Include/VXLog.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// A yyyymmdd the calendar knows, within the years quotes can carry.
bool isPlausibleDay(int32_t d) {
    // 20240315 splits into 2024, 3 and 15.
    const int32_t y = d / 10000, m = d / 100 % 100, dd = d % 100;
    return y >= 1970 && y <= 2999 && m >= 1 && m <= 12 && dd >= 1 && dd <= 31;
}

// HHMMSS of a clock (up to 24:00:00 counts, as exchanges stamp it).
bool isPlausibleTime(int32_t t) {
    // 93015 passes as 9:30:15, while 96100 fails because its minutes come out as 61.
    return t >= 0 && t <= 240000 && t / 100 % 100 < 60 && t % 100 < 60;
}

}  // namespace

void DynQuoteDPParserBase::OnPackageBegin(const uint8_t*, uint32_t) {
    m_quote = std::make_shared<QuoteData>(m_push ? QS_VEXO_PUSH : QS_VEXO_REPLY);
    resetInstrument();
    // Day and time are held outside the snapshot until OnPackageEnd has checked them; clearing
    // them keeps the values of this parser's previous block out of the new one.
    m_actionDay = 0;
    m_updateTime = 0;
}

void DynQuoteDPParserBase::startFromCurrent() {
    const CodeKey key = VXQuotation::snapshotKey(*m_info);
    if (QuoteDataPtr previous = VXQuotation::getInstance().findQuoteData(key)) {
        // Items of the block overwrite what they carry; the rest stays.
        m_quote = std::make_shared<QuoteData>(*previous);
        // The copy brings the source of the older snapshot with it, which may have arrived the
        // other way.
        m_quote->quoteSource = m_push ? QS_VEXO_PUSH : QS_VEXO_REPLY;
    }
    // Set even when no earlier snapshot exists: OnPackageEnd takes a missing key as a block
    // without an instrument.
    m_quote->codeKey = key;
}

bool DynQuoteDPParserBase::onItem(const Item& item, const uint8_t* value) {
    QuoteData& q = *m_quote;
    switch (item.id) {
    case 10: return instrumentItem(item, value);
    case 11:
        if (!instrumentItem(item, value)) return false;
        if (m_info) startFromCurrent();
        return true;
    case 25:
    case 35:
    case 36:
    case 37:
    case 39: {
        // A wrong type costs only this value. Returning true lets the walk go on, which it can
        // because the size was taken from the template's type.
        if (!isType(item, IT_Double)) return true;
        const double v = readDouble(value);
        if (item.id == 25) q.preOpenInterest = v;
        else if (item.id == 35) q.volume = v;
        else if (item.id == 36) q.turnover = v;
        else if (item.id == 39) q.openInterest = v;
        return true;
    }
    case 45:
        isType(item, IT_Int8);
        return true;
    default: break;
    }
    // The member pointer lets all price items share one type check and one conversion. Items 20,
    // 21, 22 and 44 leave it null and are read as plain integers below; 44 is not stored.
    double QuoteData::*field = nullptr;
    switch (item.id) {
    case 23: field = &QuoteData::preClosePrice; break;
    case 24: field = &QuoteData::preSettlementPrice; break;
    case 26: field = &QuoteData::openPrice; break;
    case 27: field = &QuoteData::highestPrice; break;
    case 28: field = &QuoteData::lowestPrice; break;
    case 29: field = &QuoteData::lastPrice; break;
    case 30: field = &QuoteData::upperLimitPrice; break;
    case 31: field = &QuoteData::lowerLimitPrice; break;
    case 32: field = &QuoteData::averagePrice; break;
    case 33: field = &QuoteData::settlementPrice; break;
    case 34: field = &QuoteData::closePrice; break;
    case 20:
    case 21:
    case 22:
    case 44: break;
    default:
        VX_ASSERT_FAIL();
        return true;
    }
    if (!isType(item, IT_Int32)) return true;
    if (field) {
        q.*field = price(value);
        return true;
    }
    const int32_t v = readInt32(value);
    if (item.id == 20) q.tradingDay = v;
    else if (item.id == 21) m_actionDay = v;
    else if (item.id == 22) m_updateTime = v;
    return true;
}

void DynQuoteDPParserBase::OnPackageEnd() {
    // Moving the pointer out leaves m_quote empty, so this parser keeps no handle through which it
    // could alter a published snapshot.
    std::shared_ptr<QuoteData> quote = std::move(m_quote);
    if (!quote || !quote->codeKey) {
        // A block without its instrument has nobody to go to.
        VX_ASSERT_FAIL();
        return;
    }
    quote->quoteSource = m_push ? QS_VEXO_PUSH : QS_VEXO_REPLY;
    // Day and time come from the network and are turned into a moment: values
    // that are no date or clock time are not passed on (the snapshot is then
    // dated when it arrived).
    quote->actionDay = m_actionDay;
    // The last three digits are milliseconds: 93015250 becomes 93015 and 250.
    quote->updateTime = m_updateTime / 1000;
    quote->updateMillisec = m_updateTime % 1000;
    // A day of 0 means that none was given and passes without a warning.
    if (m_actionDay != 0 && !isPlausibleDay(m_actionDay)) {
        VXLOG_WARN("quote block: action day {} refused", m_actionDay);
        quote->actionDay = 0;
    }
    // The second test catches small negative values: -5 divides to time 0, which looks valid, but
    // leaves a remainder of -5.
    if (!isPlausibleTime(quote->updateTime) || quote->updateMillisec < 0) {
        VXLOG_WARN("quote block: update time {} refused", m_updateTime);
        quote->updateTime = -1;
        quote->updateMillisec = 0;
    }
    if (quote->tradingDay != 0 && !isPlausibleDay(quote->tradingDay)) {
        VXLOG_WARN("quote block: trading day {} refused", quote->tradingDay);
        quote->tradingDay = 0;
    }
    // The hook sees a reply's snapshot before the facade does.
    if (!m_push && m_replyHook) m_replyHook(quote);
    VXQuotation::getInstance().publishSnapshot(m_push, quote);
}

bool DynQuoteDPParser::onItem(const Item& item, const uint8_t* value) {
    switch (item.id) {
    case 47:
        if (isType(item, IT_Int32)) m_quote->curVolume = readInt32(value);
        return true;
    case 44: isType(item, IT_Int32); return true;
    case 45: isType(item, IT_Int8); return true;
    case 48: isType(item, IT_Float); return true;
    // These ids are accepted without being read; passed on to the base class, an id it does not
    // know would raise its assertion.
    case 7:
    case 64:
    case 77:
    case 200:
    case 1003:
    case 5001:
    case 5002: return true;
    default: return DynQuoteDPParserBase::onItem(item, value);
    }
}

void DynQuoteDPParser::OnPackageBegin(const uint8_t* block, uint32_t length) {
    DynQuoteDPParserBase::OnPackageBegin(block, length);
    m_level = 0;
}

// Every array fills the book from the first level again.
void DynQuoteDPParser::OnArrayBegin(uint32_t) { m_level = 0; }

void DynQuoteDPParser::OnArrayItem(uint32_t, int32_t id, const uint8_t* value, uint8_t type) {
    // Other ids in a row are ignored, whatever their type.
    if (id < 40 || id > 43) return;
    if (type != IT_Int32) {
        VX_ASSERT_FAIL();
        return;
    }
    // A sixth row lands in the snapshot's spare level (with a record).
    AskBidLevel& level = m_quote->getAskBid(m_level);
    switch (id) {
    case 40: level.bidPrice = price(value); break;
    case 41: level.bidVolume = readInt32(value); break;
    case 42: level.askPrice = price(value); break;
    case 43: level.askVolume = readInt32(value); break;
    }
}

// Counts rows, not values, so a row without any book item still uses up its level.
void DynQuoteDPParser::OnArrayRowEnd(uint32_t) { ++m_level; }

bool LIndexDPParser::onItem(const Item& item, const uint8_t* value) {
    const int32_t id = item.id;
    // Known index items that the snapshot does not keep. Returning true is enough, since the walk
    // itself steps over their bytes.
    if (id == 6001 || id == 6002 || id == 6003 || id == 6005 || (id >= 6011 && id <= 6019)) return true;
    return DynQuoteDPParserBase::onItem(item, value);
}
