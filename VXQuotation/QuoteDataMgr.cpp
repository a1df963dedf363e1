#include "VXQuotation/QuoteDataMgr.h"

const char* exchangeName(int32_t marketId) {
    switch (marketId) {
    case 1000: return "SHSE";
    case 1001: return "SZSE";
    case 2000: case 2001: case 2002: case 2010: case 2011: case 2020: case 2090: return "SHFE";
    case 2100: case 2101: case 2102: case 2110: case 2111: case 2190: return "DCE";
    case 2200: case 2201: case 2202: case 2210: case 2211: case 2290: return "CZCE";
    case 2300: case 2302: case 2310: case 2390: return "CFFEX";
    case 2400: case 2402: case 2490: return "INE";
    case 2501: case 2502: case 2590: return "GFEX";
    default: return "";
    }
}
