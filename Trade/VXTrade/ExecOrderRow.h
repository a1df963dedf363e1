#pragma once
// The row values of an exercise order or an option self-close order in the
// exercise-order grid, from the CTP records as they arrive.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDataType.h"

class ExecOrderRow : public std::enable_shared_from_this<ExecOrderRow> {
public:
    explicit ExecOrderRow(const CTP_677::CThostFtdcExecOrderField& rec);
    explicit ExecOrderRow(const CTP_677::CThostFtdcOptionSelfCloseField& rec);

    // The value of a column; borrowed texts are owned by this row when it is
    // held by a shared pointer.
    FieldValue getFieldValue(int column) const;

    bool isSelfClose() const { return selfClose_; }
    const OrderKey_t& getKey() const { return key_; }

protected:
    FieldValue borrowed(const wchar_t* text) const;

    bool selfClose_;
    OrderKey_t key_;
    std::string tradeCode_;
    std::wstring statusMsg_;
    std::wstring insertTime_;
    int32_t volume_ = 0;
    char submitStatus_ = 0;
    char execResult_ = 0;
    char hedge_ = 0;
    char offset_ = 0;      // exercise order only
    char action_ = 0;      // exercise order only
    char closeFlag_ = 0;   // exercise order only
    char selfCloseFlag_ = 0;  // self-close order only
};
