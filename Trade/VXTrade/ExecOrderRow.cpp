/*
 * Copies the fields of one CTP exercise or self-close record into a row and answers grid columns
 * from them. Both constructors fill the common members and set selfClose_, on which the columns
 * that differ between the two kinds branch. Texts are converted once, at construction, so reading
 * a column can hand out pointers into the row.
 */
#include "Trade/VXTrade/ExecOrderRow.h"

#include <cstring>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeType.h"

namespace {

// CTP texts are fixed arrays; strnlen stops at N, so one filled to its last byte without a
// terminator is still read within bounds.
template <size_t N>
std::string_view field(const char (&f)[N]) {
    return std::string_view(f, strnlen(f, N));
}

}  // namespace

ExecOrderRow::ExecOrderRow(const CTP_677::CThostFtdcExecOrderField& rec)
    : selfClose_(false), key_(rec), tradeCode_(field(rec.InstrumentID)),
      statusMsg_(from_gbk(field(rec.StatusMsg))), insertTime_(to_wide(field(rec.InsertTime))),
      volume_(rec.Volume), submitStatus_(rec.OrderSubmitStatus), execResult_(rec.ExecResult),
      hedge_(rec.HedgeFlag), offset_(rec.OffsetFlag), action_(rec.ActionType), closeFlag_(rec.CloseFlag) {}

// offset_, action_ and closeFlag_ keep their 0 here, and getFieldValue tests selfClose_ before it
// uses any of them.
ExecOrderRow::ExecOrderRow(const CTP_677::CThostFtdcOptionSelfCloseField& rec)
    : selfClose_(true), key_(rec), tradeCode_(field(rec.InstrumentID)),
      statusMsg_(from_gbk(field(rec.StatusMsg))), insertTime_(to_wide(field(rec.InsertTime))),
      volume_(rec.Volume), submitStatus_(rec.OrderSubmitStatus), execResult_(rec.ExecResult),
      hedge_(rec.HedgeFlag), selfCloseFlag_(rec.OptSelfCloseFlag) {}

// weak_from_this().lock() gives null for a row not held by a shared pointer, where
// shared_from_this would throw.
FieldValue ExecOrderRow::borrowed(const wchar_t* text) const { return FieldValue::ofWText(text, weak_from_this().lock()); }

FieldValue ExecOrderRow::getFieldValue(int column) const {
    switch (column) {
        case 20:
        case 65: return FieldValue::ofShortText(key_.sysID.c_str());
        case 63: return FieldValue::ofText(tradeCode_.c_str(), weak_from_this().lock());
        case 118: return FieldValue::ofWText(selfClose_ ? L"--" : toText(static_cast<OCType>(offset_)));
        case 130: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(volume_));
        case 157: return FieldValue::ofInt(FVT_SUBMIT_STATUS, submitStatus_);
        case 163: return borrowed(statusMsg_.c_str());
        case 203: return borrowed(insertTime_.c_str());
        case 348: return FieldValue::ofChar(FVT_HEDGE, hedge_);
        case 8145: return FieldValue::ofWText(selfClose_ ? L"自对冲" : toText(static_cast<ExecActionType>(action_)));
        case 8146:
            if (selfClose_) return FieldValue::ofWText(toTextSelfClose(selfCloseFlag_));
            return FieldValue::ofWText(closeFlag_ == '0' ? L"行权后期货自对冲" : L"");
        case 8147: return FieldValue::ofInt(FVT_EXEC_RESULT, execResult_);
        case 8158: return FieldValue::ofWText(selfClose_ ? L"--" : toPosText(offset_));
        default: return FieldValue();
    }
}
