/*
 * Builds the share a detail position has in a combination, either from an answer record or from
 * the detail itself. A leg from a record stays unlinked and without prices until setDPosInfo is
 * called, while one built from a detail copies key, date, trade id and prices at once. The volume
 * only shrinks through decPosVolume here, which stops at zero.
 */
#include "Trade/VXTrade/Position/CombLegDPosInfo.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Whether the leg's instrument stands where its leg id says; a combination of
// two equal legs cannot tell.
bool legAtItsPlace(const std::string& combCode, const std::string& code, int32_t legId) {
    std::string leg0;
    std::string leg1;
    if (!getLeg0Code(combCode, leg0) || !getLeg1Code(combCode, leg1)) return false;
    if (leg0 == leg1) return true;
    // Both comparisons must agree: with legs X and Y, Y as leg 1 gives false == false and fits,
    // while Y as leg 0 gives false == true and does not.
    return (code == leg0) == (legId == 0);
}

}  // namespace

CombLegDPosInfo::CombLegDPosInfo(const CTP_677::CThostFtdcInvestorPositionCombineDetailField& rec)
    : PosKey(CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID)),
             static_cast<DirectionType>(rec.Direction), static_cast<HedgeType>(rec.HedgeFlag)),
      openDate(static_cast<uint32_t>(records::readDate(records::text(rec.OpenDate)))),
      tradeID(std::string(records::text(rec.TradeID)).c_str()),
      combCode(records::text(rec.CombInstrumentID)),
      combTradeID(records::text(rec.ComTradeID)),
      legId(rec.LegID),
      volume_(rec.TotalAmt > 0 ? static_cast<uint32_t>(rec.TotalAmt) : 0) {
    // These checks only report, and the leg is built whatever they find, so the caller still tests
    // for an empty combination id. A TotalAmt of -1 has already become volume 0; a plain cast
    // would have wrapped it.
    if (rec.LegMultiple != 1) VX_ASSERT_FAIL();
    if (combCode.empty() || combTradeID.empty()) VX_ASSERT_FAIL();
    if (rec.LegID > 1 || rec.LegID < 0) VX_ASSERT_FAIL();
    if (rec.TotalAmt <= 0) VX_ASSERT_FAIL();
    if (!legAtItsPlace(combCode, std::string(records::text(rec.InstrumentID)), legId)) VX_ASSERT_FAIL();
}

CombLegDPosInfo::CombLegDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail, std::string combTradeId,
                                 std::string combCode_, int32_t legId_, uint32_t volume)
    : combCode(std::move(combCode_)), combTradeID(std::move(combTradeId)), legId(legId_), volume_(volume) {
    if (combCode.empty() || combTradeID.empty() || !detail) {
        VX_ASSERT_FAIL();
        // Without a detail the key, date, trade id and prices stay unset, and the copying below
        // would dereference null.
        if (!detail) return;
    }
    // Assigns just the PosKey part of the detail.
    static_cast<PosKey&>(*this) = static_cast<const PosKey&>(*detail);
    openDate = detail->openDate;
    tradeID = detail->tradeID;
    detail_ = detail;
    openPrice = detail->getOpenPrice();
    posPrice = detail->getPosBasePrice();
    if (!legAtItsPlace(combCode, tradeCodeOf(code), legId)) VX_ASSERT_FAIL();
}

void CombLegDPosInfo::setDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail) {
    if (!detail) {
        VX_ASSERT_FAIL();
        return;
    }
    // An existing link is reported, then replaced. The prices below are copies taken at this
    // moment.
    if (detail_.lock()) VX_ASSERT_FAIL();
    detail_ = detail;
    openPrice = detail->getOpenPrice();
    posPrice = detail->getPosBasePrice();
}

void CombLegDPosInfo::decPosVolume(uint32_t n) {
    const uint32_t v = getVolume();
    if (n > v) {
        VX_ASSERT_FAIL();
        // Taking 5 from 3 is cut to 3 and leaves 0, where the unsigned subtraction would wrap.
        n = v;
    }
    // The read above and this store are separate steps, so two concurrent calls could lose a
    // change; callers have to serialise them.
    volume_.store(v - n, std::memory_order_relaxed);
}
