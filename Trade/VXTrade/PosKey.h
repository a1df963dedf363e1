#pragma once
// Keys of positions: a position by instrument, direction and hedge flag, the
// same bound to an account, and a detail position by its opening trade.

#include <cstddef>
#include <cstdint>

#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

class JObj;
class JObjMut;

class PosKey : public ItemTradeKeyView {
public:
    PosKey() = default;
    PosKey(CodeKey code, DirectionType direction, HedgeType hedge)
        : code(std::move(code)), hedge(hedge), direction(direction) {}
    // From the owning object's JSON: the instrument key's own members and
    // "pok": [direction, hedge flag]. A missing "pok" leaves both 0, with a record.
    explicit PosKey(const JObj& obj);
    PosKey(const PosKey&) = default;
    PosKey& operator=(const PosKey&) = default;
    virtual ~PosKey() = default;

    // Writes the instrument key's members and "pok" into the owning object.
    void save(JObjMut& obj) const;

    // The trade code of the instrument (a trade key); empty without one.
    const char* getTradeCode() const override;
    CodeKey getTradeCodeKey() const override;

    // Position order: trade code bytes, then direction, then hedge flag.
    static int compare(const PosKey& a, const PosKey& b);
    friend bool operator==(const PosKey& a, const PosKey& b) { return compare(a, b) == 0; }
    friend bool operator<(const PosKey& a, const PosKey& b) { return compare(a, b) < 0; }
    struct Hash {
        size_t operator()(const PosKey& k) const;
    };

    CodeKey code;
    HedgeType hedge{};
    DirectionType direction{};
};

// The PosKey of a CTP position record: long '2' becomes '0', short '3' '1'; a
// net position ('1') gives direction 0 with a record.
PosKey fromCTP_PosDir(const CTP_677::CThostFtdcInvestorPositionField& rec);

// Whether a detail position was opened on the current trading day.
bool isToday(const CTP_677::CThostFtdcInvestorPositionDetailField& rec);

class AccPosKey : public AccKey, public PosKey {
public:
    AccPosKey() = default;
    AccPosKey(const AccKey& acc, const PosKey& pos) : AccKey(acc.getAccountID()), PosKey(pos) {}
    AccPosKey(const AccKey& acc, CodeKey code, DirectionType direction, HedgeType hedge)
        : AccKey(acc.getAccountID()), PosKey(std::move(code), direction, hedge) {}

    // By account id, then the position order.
    static int compare(const AccPosKey& a, const AccPosKey& b);
    friend bool operator==(const AccPosKey& a, const AccPosKey& b) { return compare(a, b) == 0; }
    friend bool operator<(const AccPosKey& a, const AccPosKey& b) { return compare(a, b) < 0; }
    struct Hash {
        size_t operator()(const AccPosKey& k) const;
    };
};

// A detail position: the position plus its open date and opening trade id.
class DPosKey : public PosKey {
public:
    DPosKey() = default;
    DPosKey(const PosKey& pos, uint32_t openDate, const char* tradeId)
        : PosKey(pos), openDate(openDate), tradeID(tradeId) {}

    // Report values: 66 opening trade id, 147 open date, 270 direction, 348
    // hedge flag; any other column type 0.
    FieldValue getFieldValue(int column) const;

    // Position order, then open date, then opening trade id.
    static int compare(const DPosKey& a, const DPosKey& b);
    friend bool operator==(const DPosKey& a, const DPosKey& b) { return compare(a, b) == 0; }
    friend bool operator<(const DPosKey& a, const DPosKey& b) { return compare(a, b) < 0; }
    struct Hash {
        size_t operator()(const DPosKey& k) const;
    };

    uint32_t openDate = 0;
    TradeID_t tradeID;
};

// A detail position of one account.
class AccTradedKeyEx : public DPosKey {
public:
    AccTradedKeyEx() = default;
    AccTradedKeyEx(AccKeyPtr account, const PosKey& pos, uint32_t openDate, const char* tradeId)
        : DPosKey(pos, openDate, tradeId), account(std::move(account)) {}

    // The detail values, plus 8103 the account's display name and 51 an empty
    // value, both owned by the account.
    FieldValue getFieldValue(int column) const;

    AccKeyPtr account;
};
