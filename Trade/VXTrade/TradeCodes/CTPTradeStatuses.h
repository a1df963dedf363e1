#pragma once
// Trading phases the trade front reports per variety and exchange. Each
// logged-in account keeps its own table; the process-wide table follows one
// source account and is the one the rest of the program reads. Entries are
// replaced, never edited, so a reader keeps a consistent copy after the lock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "VXQuotation/CodeKey.h"

class TradeBase;

// One instrument-status report with bounded texts.
struct TradeStatusReport {
    std::string exchange;
    std::string settlementGroup;
    std::string exchangeInstId;
    std::string instrumentId;
    std::string enterTime;  // "HH:MM:SS"
    char status = 0;
};
TradeStatusReport toStatusReport(const CTP_677::CThostFtdcInstrumentStatusField& rec);

// '2' continuous trading or '3' auction ordering.
inline bool isTradingStatus(char status) { return status == '2' || status == '3'; }

struct VarietyTradeStatus {
    std::string exchange;
    CodeKey key;
    char status = 0;
    uint16_t enterTime = 0;  // HHMM, 0 when the report had none
};
using VarietyTradeStatusPtr = std::shared_ptr<const VarietyTradeStatus>;

struct LessKeyIdentity {
    bool operator()(const CodeKey& a, const CodeKey& b) const {
        return std::less<const CodeKeyBase*>()(a.get(), b.get());
    }
};

struct ExchangeTradeStatus {
    int32_t number = 0;
    char status = 0;
    bool trading = false;
    std::map<CodeKey, char, LessKeyIdentity> tradingVarieties;
};
using ExchangeTradeStatusPtr = std::shared_ptr<const ExchangeTradeStatus>;

class CTPTradeStatuses {
public:
    // A variety whose existing entry changed status.
    struct Change {
        std::string code;
        char oldStatus = 0;
        char newStatus = 0;
        std::optional<bool> trading;  // set when the variety started or stopped trading
    };

    CTPTradeStatuses() = default;
    CTPTradeStatuses(const CTPTradeStatuses&) = delete;
    CTPTradeStatuses& operator=(const CTPTradeStatuses&) = delete;

    void onStatus(const TradeStatusReport& report);
    VarietyTradeStatusPtr getVarietyStatus(const CodeKey& key) const;
    bool isVarietyTradingTime(const CodeKey& key) const;
    ExchangeTradeStatusPtr findStatus(int32_t exchangeNumber) const;
    // Whether any report arrived (an account's table).
    bool hasStatuses() const;
    // Forgets every entry (shutdown, tests).
    void clear();

protected:
    // The interned key of a report's variety; empty, with a record, without one.
    static CodeKey reportKey(const TradeStatusReport& report);
    // Creates or overwrites the variety's entry and updates its exchange; the
    // table's lock is held exclusively.
    std::optional<Change> applyUnsafe(const VarietyTradeStatus& entry);
    // Queues the change notices for the thread pool, delivered one at a time in
    // the order they were queued.
    static void announce(std::vector<Change> changes);

    mutable std::shared_mutex lock_;
    std::map<CodeKey, VarietyTradeStatusPtr, LessKeyIdentity> varieties_;
    std::map<int32_t, ExchangeTradeStatusPtr> exchanges_;

private:
    friend class CTPTradeStatusesGlobal;  // copies an account's table under its lock
    void updateExchangeUnsafe(const VarietyTradeStatus& variety);
};

class CTPTradeStatusesGlobal : public CTPTradeStatuses {
public:
    // Installs the catalogue's trading-time lookup.
    static CTPTradeStatusesGlobal& getInstance();

    // A report of an account: applied only when it is the source.
    void onStatus(const TradeBase* account, const TradeStatusReport& report);
    void onTradeAccLogined(const std::shared_ptr<TradeBase>& account);
    void onTradeAccLogouted(const TradeBase* account);
    // An account's statuses are loaded: the table takes them when it has no
    // source, or when its source is that account or one of the same user id.
    void onAccStatusInitialized(const std::shared_ptr<TradeBase>& account);
    // Copies the account's table; the caller holds the global lock.
    void setSourceAccUnsafe(TradeBase& account);
    std::shared_ptr<TradeBase> getSourceAcc() const;
    // Forgets the source, the logged-in accounts and the entries (tests, shutdown).
    void reset();

private:
    CTPTradeStatusesGlobal();
    bool isSourceUnsafe(const TradeBase* account) const;

    std::shared_ptr<TradeBase> source_;
    std::vector<std::weak_ptr<TradeBase>> logined_;  // in login order
};
