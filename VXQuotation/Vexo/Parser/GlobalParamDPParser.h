#pragma once
// Package 999: the quote server's global parameters. Item 1 is the interest
// rate in percent; the parser keeps it as a fraction for the life of the
// connection's parser cache (0.03 until a reply carries it).

#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class GlobalParamDPParser : public DynPackageParser {
public:
    bool onItem(const Item& item, const uint8_t* value) override;
    double getRate() const { return m_rate; }

private:
    double m_rate = 0.03;
};
