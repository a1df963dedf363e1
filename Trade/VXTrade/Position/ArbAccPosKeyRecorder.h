#pragma once
// Files every leg of every spread detail position under its account leg key
// (account, leg instrument, hedge flag, position direction), so that what an
// account really holds can be compared with what the spread positions claim
// of it: open trades no spread order explains repair legs that miss
// contracts, closes that leave the account below the claim trim the legs, and
// at start-up each key of an account is aligned with its real position.
//
// It belongs to the spread registry and runs under the registry's lock held
// exclusively; legs change under their own locks, the account's positions are
// read under theirs. Entries are never removed: a detail position that went
// away stays referenced until the rebuild at the next trading day.

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Position/ArbPosInfo.h"

class AccountBase;
class TradedInfo;

class ArbAccPosKeyRecorder {
public:
    // {detail position, volume delta}: what the caller queues for saving and
    // applies to the spread positions.
    using Changes = ArbPosInfo::Changes;

    struct FiledLeg {
        ArbDPosInfoRef detail;
        uint32_t leg = 0;
    };
    // By detail id, oldest first; one entry per detail.
    struct LessFiledLeg {
        bool operator()(const FiledLeg& a, const FiledLeg& b) const { return LessArbDPosID()(a.detail, b.detail); }
    };

    class ArbLegPosVolInfo : public AccPosKey {
    public:
        explicit ArbLegPosVolInfo(const AccPosKey& key) : AccPosKey(key) {}
        // {contracts the details claim, contracts their legs miss}.
        std::pair<int64_t, int64_t> sumVol() const;

        std::set<FiledLeg, LessFiledLeg> details;
    };

    // Files each leg of the detail; a detail already filed under a key stays once.
    void addDPosInfo(const ArbDPosInfoRef& detail);
    void clear() { map_.clear(); }
    size_t size() const { return map_.size(); }
    const ArbLegPosVolInfo* find(const AccPosKey& key) const;

    // A manual open trade of n contracts of the account.
    Changes onAccOpenTraded(const AccountBase& account, const TradedInfo& trade, int32_t n);
    Changes doAccOpenTraded(ArbLegPosVolInfo& entry, const TradedInfo& trade, int32_t n);
    // A manual close trade: trims what the account no longer holds.
    Changes onAccCloseTraded(const AccountBase& account, const TradedInfo& trade);
    Changes doAccCloseTraded(ArbLegPosVolInfo& entry, const TradedInfo& trade, int32_t n);
    void _doAccCloseTraded(Changes& out, ArbLegPosVolInfo& entry, const TradedInfo& trade, int32_t& n,
                           bool missingLegOnly);
    // Aligns one key, or every key of the account, with its real position.
    Changes adjustMissVol(const AccountBase& account, ArbLegPosVolInfo& entry);
    Changes adjustAccMissVol(const AccountBase& account);

private:
    // The account's total volume under the key (0 without a position).
    static int64_t realVolume(const AccountBase& account, const AccPosKey& key);

    std::map<AccPosKey, ArbLegPosVolInfo> map_;
};
