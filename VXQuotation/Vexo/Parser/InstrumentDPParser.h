#pragma once
// Base of the parsers whose blocks describe one instrument: item 10 carries
// its code text and item 11 its market id, after which the instrument is
// looked up in the catalogue and the block's prices are read at its rate.

#include <cstdint>
#include <string>
#include <string_view>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class InstrumentDPParser : public DynPackageParser {
protected:
    // `what` names the blocks in records ("quote", "trend", ...).
    explicit InstrumentDPParser(const char* what) : m_what(what) {}

    void resetInstrument();
    // Items 10 and 11 (any other id: true, nothing done). False when item 11
    // names an instrument the catalogue does not know (a record): the block
    // is abandoned.
    bool instrumentItem(const Item& item, const uint8_t* value);
    // A 32-bit raw price item as a price of the block's instrument.
    double price(const uint8_t* value) const { return toDouble(readInt32(value), m_info.get()); }
    std::string codeText() const { return std::string(m_code); }

    std::string_view m_code;  // into the block, valid while it is parsed
    int32_t m_marketId = 0;
    CodeInfoPtr m_info;

private:
    const char* const m_what;
};
