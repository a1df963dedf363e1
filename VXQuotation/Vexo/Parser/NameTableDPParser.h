#pragma once
// Package 15: one market's name table (its instrument list). A full table
// (item 101 = 0) replaces the market's instruments; any other table, also one
// without item 101, is incremental and its rows say by item 102 whether they
// add (1), modify (0) or remove (2) an instrument. At the end of the block the
// catalogue gets the market's lists with the table's three version values.
//
// A value whose type is not the one its id expects is reported and skipped:
// reading it as the expected type could read past the block.

#include <cstdint>
#include <string>
#include <vector>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class NameTableDPParser : public DynPackageParser {
public:
    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnArrayBegin(uint32_t count) override;
    void OnArrayRowBegin(uint32_t row) override;
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override;
    void OnArrayRowEnd(uint32_t row) override;
    void OnPackageEnd() override;

private:
    // One row as read; applied in a fixed order at its end (the quote key
    // first: the code and the group index are read against its market).
    struct Row {
        std::string code;
        std::wstring name;
        std::string vxCode;
        bool hasVxCode = false;
        double priceTick = INVALID_VALUE;
        int priceDecimals = -1;
        int volumeUnit = -1;
        int64_t priceRate = -1;
        int groupIndex = -1;
        int attribute = -1;
        int64_t multiple = -1;
        int action = -1;
    };

    void reset();
    CodeInfoPtr buildRecord() const;

    int32_t m_marketId = 0;
    CodeListStamp m_stamp;
    int m_mode = -1;  // 0 full, else incremental
    uint32_t m_rowCount = 0;
    Row m_row;
    std::vector<CodeInfoPtr> m_added, m_modified, m_removed;
};
