/*
 * Fills one quote request record from the broker's struct: fixed-size texts are copied, and the
 * status message is converted from GBK before it is cut to 80 characters.
 */
#include "Trade/VXTrade/Position/ForQuoteInfo.h"

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Position/RecordFields.h"

ForQuoteInfo::ForQuoteInfo(const CTP_677::CThostFtdcForQuoteField& rec)
    : exchange(getExchangeInfoOfCode(records::text(rec.InstrumentID))), status(rec.ForQuoteStatus) {
    records::copy(forQuoteRef, rec.ForQuoteRef);
    records::copy(instrumentId, rec.InstrumentID);
    records::copy(insertTime, rec.InsertTime);
    statusMsg = from_gbk(records::text(rec.StatusMsg));
    if (statusMsg.size() > 80) statusMsg.resize(80);
}
