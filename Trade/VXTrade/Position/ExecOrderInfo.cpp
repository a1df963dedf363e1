/*
 * Builds the book's view of an exercise or self-close report and judges by its result code whether
 * it can still be revoked. That answer in turn decides how much option volume it holds frozen.
 */
#include "Trade/VXTrade/Position/ExecOrderInfo.h"

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "VXQuotation/CodeInfos.h"

namespace {

template <class Rec>
CodeKey keyOf(const Rec& rec) {
    return CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID));
}

}  // namespace

ExecOrderInfo::ExecOrderInfo(const CTP_677::CThostFtdcExecOrderField& rec)
    : ExecOrderRow(rec),
      codeKey(keyOf(rec)),
      closeAfterExercise(rec.CloseFlag == '0'),
      insertDate(records::readDate(records::text(rec.InsertDate))),
      cancelTime(from_gbk(records::text(rec.CancelTime))) {
    // Only the holder of an option exercises or abandons it.
    if (rec.PosiDirection != '2') VX_ASSERT_FAIL();
}

ExecOrderInfo::ExecOrderInfo(const CTP_677::CThostFtdcOptionSelfCloseField& rec)
    : ExecOrderRow(rec),
      codeKey(keyOf(rec)),
      closeAfterExercise(false),
      insertDate(records::readDate(records::text(rec.InsertDate))),
      cancelTime(from_gbk(records::text(rec.CancelTime))) {}

bool ExecOrderInfo::isRevocable() const {
    switch (execResult_) {
    case 'n': return true;
    case '0': case '1': case '2': case '3': case '4':
    case '6': case '7': case '8': case '9': case 'c': return false;
    // An unknown result code is reported and treated as final, so it freezes nothing.
    default: VX_ASSERT_FAIL(); return false;
    }
}

// An exercise order for 5 freezes 5 while its result is 'n' and 0 once a final code arrives.
int32_t ExecOrderInfo::getFrozenVolume() const { return isExercise() && isRevocable() ? volume_ : 0; }
