#pragma once
// The record of an instrument that does not exist. Keys that do not resolve
// link to the one shared instance so that a failed lookup is not repeated.

#include "VXQuotation/CodeInfo.h"

class NullCodeInfo final : public CodeInfoBase {
public:
    static const std::shared_ptr<const NullCodeInfo>& instance();

    uint8_t getType() const override;
    std::wstring getTradeName() const override;
    std::wstring getName() const override;
    int getHedgeTypeCount() const override;
    char getHedgeType(int index) const override;
    int getAccKeyCount() const override;
};
