#pragma once
// The process-wide store of option information: per option its latest record,
// per product one representative record (answering for options the server
// did not describe), and per market whether its request is in flight or its
// reply has arrived. A market's information is asked for once; a request
// without an answer within its time-out lets the market be asked again.
//
// Threads: lookups on the UI thread and workers, replies on the quote
// connection's receive thread, time-outs on a timer thread. Lock order: the
// record lock, then the request mutex, then (when sending) the connection's.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXQuotation/QuoteData/OptionInfo.h"

class OptInfoRequest;

class OptionInfoManager {
public:
    // Sends a request through the own quote server; false when it could not.
    // The facade installs its main connection.
    using Sender = std::function<bool(const std::shared_ptr<OptInfoRequest>&)>;

    struct LessOptInfoRequestByMarketID {
        using is_transparent = void;
        static int32_t marketOf(const std::shared_ptr<OptInfoRequest>& req);
        bool operator()(const std::shared_ptr<OptInfoRequest>& a, const std::shared_ptr<OptInfoRequest>& b) const {
            return marketOf(a) < marketOf(b);
        }
        bool operator()(const std::shared_ptr<OptInfoRequest>& a, int32_t b) const { return marketOf(a) < b; }
        bool operator()(int32_t a, const std::shared_ptr<OptInfoRequest>& b) const { return a < marketOf(b); }
    };

    static OptionInfoManager& getInstance();

    // Registers getOptInfo as the catalogue's option-information service.
    void install();
    void setSender(Sender sender);

    // The option's record, else its product's representative; asks for the
    // market when there is neither or the record was replaced.
    OptionInfoPtr getOptInfo(const CodeKey& code);
    // Sends the market's request unless it is in flight or was answered.
    void requestOptInfo(const CodeKey& code);
    // A decoded reply: records stored in reply order, the market received.
    void onOptInfoReceived(const OptInfoRequest& req, const std::vector<std::shared_ptr<OptionInfo>>& infos);
    // The request had no answer in time: its market may be asked again.
    void onOptInfoTimeout(const OptInfoRequest& req);
    // The trading-day switch: every record counts as stale (so the next
    // lookup asks again), nothing is in flight and no market is received.
    void reset();

    bool isPending(int32_t marketId) const;
    bool isReceived(int32_t marketId) const;

private:
    OptionInfoManager();
    // The product key of an option's contract record; empty without one.
    static CodeKey getProductKey(const CodeKey& code);
    void requestOptInfoUnsafe(int32_t marketId);

    mutable std::shared_mutex m_recordLock;
    std::set<OptionInfoPtr, LessOptionInfo> m_infos;
    std::map<CodeKey, OptionInfoPtr> m_byProduct;  // product key identity → representative

    mutable std::mutex m_requestMutex;
    std::set<std::shared_ptr<OptInfoRequest>, LessOptInfoRequestByMarketID> m_pending;
    std::set<int32_t> m_received;
    Sender m_sender;  // under m_requestMutex
};
