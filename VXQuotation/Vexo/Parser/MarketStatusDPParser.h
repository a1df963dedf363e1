#pragma once
// Packages 17 and 25 (market status) and 23 (name-table status): a market's
// status and three values go to the market list, which asks for the market's
// name table again when the status turns to 2. Values that a block does not
// carry are passed on as -1.

#include <cstdint>

#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class MarketStatusDataDPParser : public DynPackageParser {
public:
    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnPackageEnd() override;

protected:
    // Items of both packages; false for an id the package does not know.
    bool statusItem(const Item& item, const uint8_t* value);

    int32_t m_marketId = 0;
    int32_t m_status = -1;
    int32_t m_value82 = -1;
    int32_t m_value83 = -1;
    int32_t m_tradingDay = -1;
};

class NameTableStatusDPParser : public MarketStatusDataDPParser {
public:
    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnPackageEnd() override;

private:
    // Read and not passed on.
    int32_t m_value21 = 0;
    int32_t m_value22 = 0;
    int16_t m_value100 = 0;
};
