#pragma once
// An exercise order (execute or abandon an option position) or a self-close
// request of an account, as its latest broker report shows it. The grid values
// come from ExecOrderRow; this adds what the books need. A later report
// replaces the record, never changes it.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/ExecOrderRow.h"
#include "VXQuotation/CodeKey.h"

class ExecOrderInfo : public ExecOrderRow {
public:
    explicit ExecOrderInfo(const CTP_677::CThostFtdcExecOrderField& rec);
    explicit ExecOrderInfo(const CTP_677::CThostFtdcOptionSelfCloseField& rec);

    bool isExercise() const { return !isSelfClose(); }
    // While the exchange has not given its result ('n').
    bool isRevocable() const;
    // The option volume the record holds frozen: an exercise order's volume
    // while it is revocable.
    int32_t getFrozenVolume() const;

    int32_t getVolume() const { return volume_; }
    char getHedgeFlag() const { return hedge_; }
    char getActionType() const { return action_; }
    char getExecResult() const { return execResult_; }
    char getOffsetFlag() const { return offset_; }

    const CodeKey codeKey;
    const bool closeAfterExercise;
    const int32_t insertDate;
    const std::wstring cancelTime;
};

using ExecOrderInfoPtr = std::shared_ptr<ExecOrderInfo>;
