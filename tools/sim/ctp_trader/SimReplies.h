#pragma once
// Answer helpers shared by the broker's request handlers: records and error
// answers in the reply form the front sends.

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

struct SimBroker::Request {
    std::string name;
    int requestId = 0;
    const std::string& bytes;
    bool oldLayout = false;

    template <class Rec>
    Rec as() const {
        return readRecord<Rec>(bytes, oldLayout);
    }
    // The request's own answer callback: ReqQryX -> OnRspQryX.
    std::string callback() const { return "OnRsp" + name.substr(3); }
};

inline std::string gbk(const std::string& utf8) { return to_gbk(to_wide(utf8)); }

inline std::string clockText() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%H:%M:%S", &tm);
    return buf;
}

template <class Rec>
inline std::string toOldOf(const std::string& bytes) {
    return recordBytes(readRecord<Rec>(bytes, false), true);
}

template <class Rec>
inline Reply recordReply(const std::string& callback, int requestId, const Rec& rec, bool last = true) {
    Reply r;
    r.callback = callback;
    r.requestId = requestId;
    r.last = last;
    r.hasRecord = true;
    r.record.assign(reinterpret_cast<const char*>(&rec), sizeof(rec));
    if constexpr (isWidened<Rec>) r.toOld = &toOldOf<Rec>;
    r.hasInfo = true;
    return r;
}

inline Reply errorReply(const std::string& callback, int requestId, int errorId, const std::string& utf8) {
    Reply r;
    r.callback = callback;
    r.requestId = requestId;
    r.hasInfo = true;
    r.errorId = errorId;
    r.text = gbk(utf8);
    return r;
}

// Every record of a query, the last flagged; none: one null record, flagged last.
template <class Rec>
inline std::vector<Reply> rows(const std::string& callback, int requestId, const std::vector<Rec>& recs) {
    std::vector<Reply> out;
    out.reserve(std::max<size_t>(recs.size(), 1));
    for (size_t i = 0; i < recs.size(); ++i) out.push_back(recordReply(callback, requestId, recs[i], i + 1 == recs.size()));
    if (out.empty()) out.push_back(errorReply(callback, requestId, 0, {}));
    return out;
}

// The reply as a return for every session of the investor.
inline Reply toInvestor(Reply r, const std::string& brokerId, const std::string& investorId) {
    r.toInvestor = true;
    r.brokerId = brokerId;
    r.investorId = investorId;
    return r;
}

// A request the front refuses: the answer `callback` with the request's record
// and the error for the asking session, the same error as the return
// `errorReturn` for every session of the investor.
template <class Rec>
inline std::vector<Reply> frontRefusal(const SimSession& s, const std::string& callback, const std::string& errorReturn,
                                       int requestId, const Rec& request, int errorId, const std::string& utf8) {
    Reply rsp = recordReply(callback, requestId, request);
    rsp.errorId = errorId;
    rsp.text = gbk(utf8);
    Reply err = rsp;
    err.callback = errorReturn;
    return {rsp, toInvestor(err, s.brokerId, s.userId)};
}

inline std::vector<Reply> one(Reply r) { return {std::move(r)}; }

inline std::string key(const std::string& brokerId, const std::string& investorId) { return brokerId + '\n' + investorId; }

inline bool twoRecordExchange(const std::string& exchange) { return exchange == "SHFE" || exchange == "INE"; }

// True when the record's investor is empty or the session's user.
template <class Rec>
inline bool ownInvestor(const SimSession& s, const Rec& rec) {
    std::string investor = textOf(rec.InvestorID);
    return investor.empty() || investor == s.userId;
}
}  // namespace simctp
