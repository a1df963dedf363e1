/*
 * Keeps the trading phase of varieties and exchanges up to date from instrument-status reports and
 * tells whether a variety is trading now. A report is first turned into an interned key, then
 * applied under the table's exclusive lock, which replaces the variety's entry and recomputes its
 * exchange. An account's own table takes its reports silently. The process-wide one takes those of
 * its source account, copies that account's table when its statuses are loaded or the source
 * moves, and queues the changes found for delivery on the thread pool.
 */
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

uint16_t enterTimeOf(const std::string& text) {
    int hours = 0, minutes = 0;
    // Seconds are not read: "09:30:00" gives 930 and "21:00:00" gives 2100. Text that does not
    // parse, or an hour or minute out of range, gives 0.
    if (std::sscanf(text.c_str(), "%02d:%02d", &hours, &minutes) != 2) return 0;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return 0;
    return static_cast<uint16_t>(hours * 100 + minutes);
}

std::string keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

}  // namespace

TradeStatusReport toStatusReport(const CTP_677::CThostFtdcInstrumentStatusField& rec) {
    TradeStatusReport r;
    r.exchange = fieldText(rec.ExchangeID);
    r.settlementGroup = fieldText(rec.SettlementGroupID);
    r.exchangeInstId = fieldText(rec.ExchangeInstID);
    r.instrumentId = fieldText(rec.InstrumentID);
    r.enterTime = fieldText(rec.EnterTime);
    r.status = rec.InstrumentStatus;
    return r;
}

// ---------------------------------------------------------------------------
// One table

CodeKey CTPTradeStatuses::reportKey(const TradeStatusReport& report) {
    // These two checks leave a record and go on: whatever they find, the key is made from
    // exchangeInstId.
    if (report.exchangeInstId != report.instrumentId) VX_ASSERT_FAIL();
    if (report.settlementGroup != "SG01" && report.settlementGroup != "00000001") VX_ASSERT_FAIL();
    CodeKey key;
    if (!report.exchangeInstId.empty()) {
        CodeInfos& infos = CodeInfos::getInstance();
        // The key lock is released before the caller takes its table's lock, so the two are not
        // nested here.
        std::unique_lock lock(infos.keyLock());
        key = infos.getOrNewTradeCodeKeyUnsafe(report.exchangeInstId);
    }
    if (!key) VX_ASSERT_FAIL();
    return key;
}

void CTPTradeStatuses::onStatus(const TradeStatusReport& report) {
    CodeKey key = reportKey(report);
    if (!key) return;
    std::unique_lock lock(lock_);
    // The returned change is dropped: notices come from the process-wide table, otherwise several
    // logged-in accounts would announce the same phase again.
    applyUnsafe({report.exchange, key, report.status, enterTimeOf(report.enterTime)});
}

std::optional<CTPTradeStatuses::Change> CTPTradeStatuses::applyUnsafe(const VarietyTradeStatus& entry) {
    std::optional<Change> change;
    // Found by key address, which works because equal codes share one interned key.
    auto found = varieties_.find(entry.key);
    if (found == varieties_.end()) {
        // A variety's first entry is no change, so a first load announces nothing.
        varieties_.emplace(entry.key, std::make_shared<const VarietyTradeStatus>(entry));
    } else {
        const VarietyTradeStatus& old = *found->second;
        if (old.status != entry.status) {
            // '2' to '1' sets trading to false and '1' to '3' sets it to true; '2' to '3' is a
            // change that leaves it unset.
            change = Change{keyText(entry.key), old.status, entry.status, std::nullopt};
            if (isTradingStatus(old.status) != isTradingStatus(entry.status))
                change->trading = isTradingStatus(entry.status);
        }
        // Status and time are taken over; exchange and key stay those of the first report. old
        // refers into the map, so it is copied before the slot is replaced.
        auto updated = std::make_shared<VarietyTradeStatus>(old);
        updated->status = entry.status;
        updated->enterTime = entry.enterTime;
        found->second = std::move(updated);
    }
    updateExchangeUnsafe(entry);
    return change;
}

void CTPTradeStatuses::updateExchangeUnsafe(const VarietyTradeStatus& variety) {
    // Without an exchange name the variety keeps its entry but counts for no exchange.
    if (variety.exchange.empty()) return;
    const int32_t number = exchangeTypeOf(variety.exchange);
    auto& slot = exchanges_[number];
    auto updated = slot ? std::make_shared<ExchangeTradeStatus>(*slot) : std::make_shared<ExchangeTradeStatus>();
    updated->number = number;
    if (isTradingStatus(variety.status)) {
        updated->trading = true;
        updated->tradingVarieties.emplace(variety.key, variety.status);
        updated->status = variety.status;
    } else {
        updated->tradingVarieties.erase(variety.key);
        updated->trading = !updated->tradingVarieties.empty();
        // With A and B trading, a '1' for A leaves the exchange trading with B's stored status; a
        // '1' for B then empties the map, and the exchange takes '1' and stops trading.
        updated->status = updated->trading ? updated->tradingVarieties.begin()->second : variety.status;
    }
    slot = std::move(updated);
}

namespace {

// The notices leave in the order the reports made them: one task per notice
// let the pool's workers overtake each other, so that a variety's close could
// reach the hub (and the triggers waiting on it) before the open that came
// first. One drain at a time runs on the pool and takes the queue in order.
class StatusNotices {
public:
    static StatusNotices& getInstance() {
        static StatusNotices notices;
        return notices;
    }
    void add(std::vector<CTPTradeStatuses::Change> changes) {
        {
            std::lock_guard lock(lock_);
            for (auto& c : changes) queue_.push_back(std::move(c));
            // A running drain clears draining_ under this same lock and with the queue empty, so
            // it is sure to see what was just added and no second task is needed.
            if (draining_ || queue_.empty()) return;
            draining_ = true;
        }
        VXThreadPool::getInstance().add([this] { drain(); });
    }

private:
    void drain() {
        for (;;) {
            CTPTradeStatuses::Change c;
            {
                std::lock_guard lock(lock_);
                if (queue_.empty()) {
                    draining_ = false;
                    return;
                }
                c = std::move(queue_.front());
                queue_.pop_front();
            }
            // Called without the lock, so a receiver may cause further changes to be queued
            // without blocking itself.
            CompanyMsgCenter::getInstance().onTradeStatusChanged(c.code, c.oldStatus, c.newStatus, c.trading);
        }
    }

    std::mutex lock_;  // guards queue_ and draining_
    std::deque<CTPTradeStatuses::Change> queue_;
    bool draining_ = false;
};

}  // namespace

// Can be called with a table's lock held, as setSourceAccUnsafe does, since it queues and does not
// deliver.
void CTPTradeStatuses::announce(std::vector<Change> changes) { StatusNotices::getInstance().add(std::move(changes)); }

VarietyTradeStatusPtr CTPTradeStatuses::getVarietyStatus(const CodeKey& key) const {
    if (!key) return nullptr;
    std::shared_lock lock(lock_);
    auto found = varieties_.find(key);
    return found == varieties_.end() ? nullptr : found->second;
}

bool CTPTradeStatuses::isVarietyTradingTime(const CodeKey& key) const {
    if (!key) {
        VX_ASSERT_FAIL();
        return false;
    }
    // An own entry decides, even for a combination. getVarietyStatus has released the lock by now,
    // so the recursion below locks afresh.
    if (auto status = getVarietyStatus(key)) return isTradingStatus(status->status);
    const std::string code = keyText(key);
    if (code.find('&') == std::string::npos) return false;
    std::string leg0, leg1;
    if (!getLeg0Code(code, leg0) || !getLeg1Code(code, leg1)) return false;
    CodeInfos& infos = CodeInfos::getInstance();
    CodeKey key0, key1;
    {
        std::unique_lock lock(infos.keyLock());
        key0 = infos.getOrNewTradeCodeKeyUnsafe(leg0);
        key1 = infos.getOrNewTradeCodeKeyUnsafe(leg1);
    }
    if (!key0 || !key1) return false;
    // Both legs must be trading; a pair sharing one key needs a single lookup.
    if (key0.get() == key1.get()) return isVarietyTradingTime(key0);
    return isVarietyTradingTime(key0) && isVarietyTradingTime(key1);
}

ExchangeTradeStatusPtr CTPTradeStatuses::findStatus(int32_t exchangeNumber) const {
    std::shared_lock lock(lock_);
    auto found = exchanges_.find(exchangeNumber);
    return found == exchanges_.end() ? nullptr : found->second;
}

bool CTPTradeStatuses::hasStatuses() const {
    std::shared_lock lock(lock_);
    return !varieties_.empty();
}

void CTPTradeStatuses::clear() {
    std::unique_lock lock(lock_);
    varieties_.clear();
    exchanges_.clear();
}

// ---------------------------------------------------------------------------
// The process-wide table

CTPTradeStatusesGlobal& CTPTradeStatusesGlobal::getInstance() {
    static CTPTradeStatusesGlobal instance;
    return instance;
}

CTPTradeStatusesGlobal::CTPTradeStatusesGlobal() {
    CodeInfo::setVarietyStatusLookup([](const CodeKey& key) -> char {
        auto status = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(key);
        return status ? status->status : 0;
    });
}

bool CTPTradeStatusesGlobal::isSourceUnsafe(const TradeBase* account) const {
    // Without a source no account matches, and reports are dropped.
    if (!source_ || !account) return false;
    return source_.get() == account || std::strcmp(source_->getUserId(), account->getUserId()) == 0;
}

void CTPTradeStatusesGlobal::onStatus(const TradeBase* account, const TradeStatusReport& report) {
    CodeKey key = reportKey(report);
    if (!key) return;
    std::optional<Change> change;
    {
        std::unique_lock lock(lock_);
        // Checked under the lock that also covers the change, so the source cannot move in
        // between.
        if (!isSourceUnsafe(account)) return;
        change = applyUnsafe({report.exchange, key, report.status, enterTimeOf(report.enterTime)});
    }
    if (change) announce({std::move(*change)});
}

void CTPTradeStatusesGlobal::onTradeAccLogined(const std::shared_ptr<TradeBase>& account) {
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    {
        // The receiver's mutex is released before lock_ is taken.
        TradeCodesReceiver& receiver = TradeCodesReceiver::getInstance();
        std::lock_guard lock(receiver.mutex());
        receiver.startUnsafe(account.get());
    }
    std::unique_lock lock(lock_);
    // Drops expired accounts and an earlier entry of this one, so a repeated login moves it to the
    // end of the order and lists it once.
    std::erase_if(logined_, [&](const std::weak_ptr<TradeBase>& w) {
        auto held = w.lock();
        return !held || held == account;
    });
    logined_.push_back(account);
    if (source_) return;
    source_ = account;
    if (account->tradeStatuses().hasStatuses()) {
        VX_ASSERT_FAIL();  // statuses before the login was announced
        setSourceAccUnsafe(*account);
    }
}

void CTPTradeStatusesGlobal::onTradeAccLogouted(const TradeBase* account) {
    std::unique_lock lock(lock_);
    std::erase_if(logined_, [&](const std::weak_ptr<TradeBase>& w) {
        auto held = w.lock();
        return !held || held.get() == account;
    });
    if (!isSourceUnsafe(account)) return;
    source_.reset();
    // The earliest login still logged in takes over. If it has no statuses yet, the copy follows
    // in onAccStatusInitialized. With no successor the old entries stay, but further reports are
    // dropped until a source is set.
    for (const auto& w : logined_) {
        auto next = w.lock();
        if (!next || !next->isLogined()) continue;
        source_ = next;
        if (next->tradeStatuses().hasStatuses()) setSourceAccUnsafe(*next);
        return;
    }
}

void CTPTradeStatusesGlobal::onAccStatusInitialized(const std::shared_ptr<TradeBase>& account) {
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(lock_);
    if (!source_) source_ = account;
    else if (!isSourceUnsafe(account.get())) return;  // another user's statuses lead
    VXLOG_INFO("[Status] loaded");
    setSourceAccUnsafe(*account);
}

void CTPTradeStatusesGlobal::setSourceAccUnsafe(TradeBase& account) {
    std::vector<Change> changes;
    {
        // Global lock first, then the account's shared one. The copy merges: varieties the account
        // lacks keep their entries, and equal statuses yield no notice.
        const CTPTradeStatuses& table = account.tradeStatuses();
        std::shared_lock accountLock(table.lock_);
        for (const auto& [key, entry] : table.varieties_)
            if (auto change = applyUnsafe(*entry)) changes.push_back(std::move(*change));
    }
    announce(std::move(changes));
}

std::shared_ptr<TradeBase> CTPTradeStatusesGlobal::getSourceAcc() const {
    std::shared_lock lock(lock_);
    return source_;
}

void CTPTradeStatusesGlobal::reset() {
    std::unique_lock lock(lock_);
    source_.reset();
    logined_.clear();
    // Cleared here directly: clear() would lock the same non-recursive mutex again.
    varieties_.clear();
    exchanges_.clear();
}
