/*
 * Turns short specs into CTP records that tests hand to a catalogue or a receiver as if a front
 * had answered. Each builder starts from a zeroed record, writes its text through one bounded copy
 * and converts wide names to GBK on the way. Fields a test cannot choose get fixed values or
 * follow from the exchange or product class, so equal arguments give equal records.
 */
#pragma once
// Exchange, product and instrument answers as the trade front sends them
// (GBK names), for building trade code catalogues in tests.

#include <cstring>
#include <string>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"

namespace vxtest {

template <size_t N>
void setField(char (&field)[N], const std::string& s) {
    // Zeroing first leaves no old bytes behind a shorter text, and copying at most N - 1 bytes
    // keeps the final NUL. Longer text is cut, possibly inside a two-byte GBK character.
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

inline CTP_677::CThostFtdcExchangeField exchangeRec(const std::string& id, const std::wstring& name) {
    CTP_677::CThostFtdcExchangeField r{};
    setField(r.ExchangeID, id);
    setField(r.ExchangeName, to_gbk(name));
    r.ExchangeProperty = '0';
    return r;
}

inline CTP_677::CThostFtdcProductField productRec(const std::string& id, const std::wstring& name,
                                                  const std::string& exchange, char productClass) {
    CTP_677::CThostFtdcProductField r{};
    setField(r.ProductID, id);
    setField(r.ProductName, to_gbk(name));
    setField(r.ExchangeID, exchange);
    r.ProductClass = productClass;
    r.VolumeMultiple = 10;
    return r;
}

// Tests fill this by position, so reordering members changes what their braces mean.
struct InstrumentSpec {
    std::string code;
    std::string exchange;
    std::wstring name;
    std::string product;
    char productClass = '1';
    std::string expire = "20250115";
    std::string underlying = {};
    int volumeMultiple = 10;
};

inline CTP_677::CThostFtdcInstrumentField instrumentRec(const InstrumentSpec& s) {
    CTP_677::CThostFtdcInstrumentField r{};
    setField(r.InstrumentID, s.code);
    setField(r.ExchangeID, s.exchange);
    setField(r.InstrumentName, to_gbk(s.name));
    setField(r.ProductID, s.product);
    setField(r.ExpireDate, s.expire);
    setField(r.UnderlyingInstrID, s.underlying);
    r.ProductClass = s.productClass;
    r.DeliveryYear = 2025;
    r.DeliveryMonth = 1;
    r.VolumeMultiple = s.volumeMultiple;
    r.PriceTick = 1;
    r.PositionDateType = (s.exchange == "SHFE" || s.exchange == "INE") ? '1' : '2';
    r.MaxLimitOrderVolume = 500;
    r.MinLimitOrderVolume = 1;
    // Strike and type follow the class, not the code text: "m2601-P-3000" gets type '1' just as
    // "m2509-C-3000" does.
    r.StrikePrice = (s.productClass == '2' || s.productClass == '6') ? 3000 : 0;
    r.OptionsType = (s.productClass == '2' || s.productClass == '6') ? '1' : 0;
    return r;
}

}  // namespace vxtest
