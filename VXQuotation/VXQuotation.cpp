/*
 * Joins the quote sources to the rest of the program: it starts and stops the connections, keeps
 * track of who wants which instrument, and holds the latest snapshots. A subscription is recorded
 * in m_register and sent first to the CTP side, with the keys it leaves over going to the push
 * target. Snapshots live in two maps, pushed and replied, each under its own lock and keyed by
 * instrument, and readers prefer the pushed one. publishSnapshot stores a quote and then tells the
 * catalogue, while onPushedQuote hands one to triggers, consumers and the trading-day logic. A
 * getQuoteData that misses may send a request.
 */
#include "VXQuotation/VXQuotation.h"

#include <mutex>

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/ForexHoliday.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "VXQuotation/Vexo/OptInfoRequest.h"

VXQuotation& VXQuotation::getInstance() {
    static VXQuotation instance;
    return instance;
}

// Installs callbacks that capture this, which relies on the object being the static one from
// getInstance and staying at its address.
VXQuotation::VXQuotation() {
    m_pushTarget = &m_quoteServer.getPushServer();
    TrendDatasManager::getInstance().install();
    TrendDatasManager::getInstance().setRequester(
        [this](const CodeKey& quoteKey, uint16_t startTime) { m_quoteServer.requestTrendData(quoteKey, startTime); });
    OptionInfoManager::getInstance().install();
    OptionInfoManager::getInstance().setSender(
        [this](const std::shared_ptr<OptInfoRequest>& req) { return m_quoteServer.request(req); });
    CatalogueServices::update([this](CatalogueServices& s) {
        s.quoteData = [this](const CodeKey& key) { return getQuoteData(key); };
        s.newPrice = [this](const CodeKey& key, double& price) {
            QuoteDataPtr quote = getQuoteData(key);
            // Without a quote the caller's price is left untouched and only the false result
            // tells.
            if (!quote) return false;
            price = quote->getNewPrice();
            return true;
        };
        s.riskFreeRates = [this] {
            // Hands over both rates unmerged; getRiskFreeRate is where the configured one takes
            // precedence.
            return std::pair<double, double>(ForexHoliday::getInstance().getRiskFreeRate(), m_serverRate.load());
        };
        s.spreadQuoteTriggers = [](const QuoteDataPtr& quote) { QuoteTriggers::getInstance().onQuote(quote); };
    });
}

// ---------------------------------------------------------------------------
// Lifecycle

bool VXQuotation::start() {
    if (m_started.load()) return true;
    if (!VXQuotaCTP::getInstance().start()) return false;
    // As with CTP fronts: an installation that lists no quote server has
    // nothing to connect to, which is no failure of the login.
    if (!QuoteAddresses::anyConfigured()) {
        VXLOG_INFO("[VXQuote] no quote server configured; own quote connection not started");
        return true;
    }
    if (!m_quoteServer.start()) {
        VXLOG_ERR("[VXQuote] quote connection did not start");
        return false;
    }
    m_started.store(true);
    return true;
}

void VXQuotation::stop() {
    m_quoteServer.getPushServer().stop();
    m_quoteServer.stop();
    // Cleared only after both servers were told to stop.
    m_quoteServer.clearRequests();
    VXQuotaCTP::getInstance().stop();
    m_started.store(false);
}

// Closes only the own quote connection; the CTP side, m_started and the recorded subscriptions
// stay as they are.
void VXQuotation::reconnectVexo() {
    VXLOG_INFO("Vexo reconnect");
    m_quoteServer.getPushServer().stop();
    m_quoteServer.close();
}

void VXQuotation::reconnectAll() {
    m_quoteServer.getPushServer().stop();
    m_quoteServer.close();
    VXQuotaCTP::getInstance().reconnectAfterResume();
}

double VXQuotation::getRiskFreeRate() const {
    const double configured = ForexHoliday::getInstance().getRiskFreeRate();
    // The server's rate serves only while the configured one is not a valid value.
    return isValidValue(configured) ? configured : m_serverRate.load();
}

// ---------------------------------------------------------------------------
// Registration

void VXQuotation::setPushTarget(QuotePushTarget* target) {
    // Taken because regPushUnsafe and its siblings use the target under the same lock, so a swap
    // never falls in the middle of a send.
    std::unique_lock lock(m_regLock);
    m_pushTarget = target;
}

void VXQuotation::addRegPush(VXQuoteHandlerBase* consumer, const CodeKey& key) {
    if (!consumer) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!key) return;
    std::unique_lock lock(m_regLock);
    // Sent only when the register reports the entry as one to subscribe. The lock spans both
    // steps, so the register and the sent subscriptions change in the same order.
    if (m_register._addRegPushEntry(consumer, key)) regPushUnsafe(CodeKeySet{key});
}

// Shared by raw and weak consumers. The register must see the sets before they are sent, and all
// four steps run under one lock so that no other registration comes between them.
template <class Consumer>
void VXQuotation::regPushImpl(const Consumer& consumer, CodeKeySet& add, CodeKeySet& drop) {
    if (add.empty() && drop.empty()) return;
    std::unique_lock lock(m_regLock);
    m_register._addRegPushUnsafe(consumer, add);
    m_register._delRegPushUnsafe(consumer, drop);
    regPushUnsafe(add);
    unregPushUnsafe(drop);
}

void VXQuotation::regPush(VXQuoteHandlerBase* consumer, CodeKeySet& add, CodeKeySet& drop) {
    if (!consumer) {
        VX_ASSERT_FAIL();
        return;
    }
    regPushImpl(consumer, add, drop);
}

void VXQuotation::regPush(const QuoteRegister::WeakRef& consumer, CodeKeySet& add, CodeKeySet& drop) {
    // True only for a weak reference that never had an owner. An expired one still differs from an
    // empty one in ownership order, so a consumer already being destroyed can drop its keys.
    if (!consumer.owner_before(QuoteRegister::WeakRef()) && !QuoteRegister::WeakRef().owner_before(consumer)) {
        VX_ASSERT_FAIL();  // a consumer without shared ownership
        return;
    }
    regPushImpl(consumer, add, drop);
}

// The caller holds m_regLock. In state 1 the CTP side takes what it can and returns the rest; in
// any other state all keys go to the push target.
void VXQuotation::regPushUnsafe(const CodeKeySet& keys) {
    if (keys.empty()) return;
    VXQuotaCTP& ctp = VXQuotaCTP::getInstance();
    const CodeKeySet rest = ctp.state() == 1 ? ctp.regPush(keys) : keys;
    if (!rest.empty() && m_pushTarget && !m_pushTarget->regPush(1, rest)) VX_ASSERT_FAIL();
}

void VXQuotation::unregPushUnsafe(const CodeKeySet& keys) {
    if (keys.empty()) return;
    VXQuotaCTP& ctp = VXQuotaCTP::getInstance();
    const CodeKeySet rest = ctp.state() == 1 ? ctp.unregPush(keys) : keys;
    if (!rest.empty() && m_pushTarget && !m_pushTarget->unregPush(rest)) VX_ASSERT_FAIL();
}

// Sends the whole register again; the caller holds m_regLock. When the CTP side leaves nothing
// over, the push target is told to drop everything instead of being given an empty set.
void VXQuotation::reRegAllQuotesUnsafe() {
    const CodeKeySet rest = VXQuotaCTP::getInstance().reRegPush(m_register.keys());
    if (!m_pushTarget) return;
    const bool sent = rest.empty() ? m_pushTarget->unregPushAll() : m_pushTarget->regPush(0, rest);
    if (!sent) VX_ASSERT_FAIL();
}

bool VXQuotation::isRegPush(const CodeKey& key) const {
    if (!key) return false;
    std::shared_lock lock(m_regLock);
    return m_register.contains(key);
}

// ---------------------------------------------------------------------------
// The road of a pushed quote

void VXQuotation::notifyHandlers(const QuoteDataPtr& quote) {
    // Strong references keep each consumer alive through its callback, even if its owner lets go
    // meanwhile. A consumer that unregisters after this copy can still receive the quote.
    std::vector<std::shared_ptr<VXQuoteHandlerWRefBase>> live;
    {
        std::shared_lock lock(m_regLock);
        // By instrument: a push under either key form reaches every consumer.
        const QuoteRegister::Entry* entry = m_register.find(quote->getCodeKey());
        if (!entry || entry->weak.empty()) return;
        live.reserve(entry->weak.size());
        for (const auto& [ref, forms] : entry->weak)
            if (auto consumer = ref.lock()) live.push_back(std::move(consumer));
    }
    // Outside the lock: a consumer may (un)register keys from its callback.
    for (const auto& consumer : live) consumer->onQuote(quote);
}

// Triggers run before the consumers, and the trading day is passed on last, so callbacks for the
// first quote of a new day run before that day is reported from here.
void VXQuotation::onPushedQuote(const QuoteDataPtr& quote) {
    QuoteTriggers::getInstance().onQuote(quote);
    notifyHandlers(quote);
    // Through the guard: one quote with a bogus day must not switch the day.
    if (quote->tradingDay > 0) TradeDates::getInstance().onQuoteTradingDay(static_cast<uint32_t>(quote->tradingDay));
}

QuoteDataPtr VXQuotation::find(const std::shared_mutex& lock, const QuoteMap& map, const CodeKeyBase* key) {
    // The cast is needed because locking is a non-const operation. The returned shared pointer
    // stays valid after the lock is released, even if the entry is replaced.
    std::shared_lock<std::shared_mutex> lk(const_cast<std::shared_mutex&>(lock));
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

bool VXQuotation::store(std::shared_mutex& lock, QuoteMap& map, const CodeKey& instrument, const QuoteDataPtr& quote) {
    bool first = false;
    {
        std::unique_lock<std::shared_mutex> lk(lock);
        // The second member is true only for a new entry, so a replaced snapshot is not logged;
        // after clearSnapshots the first one is logged again.
        first = map.insert_or_assign(instrument.get(), quote).second;
    }
    // Once per instrument and kind: shows in the log that quotes flow.
    if (first) {
        const TradeCodeKey* trade = instrument.asTradeCodeKey();
        const VXCodeKey* vx = instrument.asVXCodeKey();
        VXLOG_INFO("first snapshot of {} from source {}",
                   trade ? std::string(trade->text()) : vx ? fmt::format("{},{}", vx->getMarketId(), vx->code()) : "?",
                   static_cast<int>(quote->quoteSource));
    }
    return true;
}

bool VXQuotation::onQuoteDataPush(const std::shared_ptr<QuoteData>& quote) {
    if (!quote || !quote->codeKey) return false;
    const CodeKey instrument = QuoteRegister::instrumentKey(quote->codeKey);
    // A push is adjusted against the previous push alone, whereas a reply is adjusted against
    // whichever snapshot readers currently see. A quote that adjust turns down is not stored and
    // the old one stays.
    QuoteDataPtr previous = find(m_pushLock, m_pushed, instrument.get());
    if (!quote->adjust(previous.get())) return false;
    return store(m_pushLock, m_pushed, instrument, quote);
}

bool VXQuotation::onQuoteDataReply(const std::shared_ptr<QuoteData>& quote) {
    if (!quote || !quote->codeKey) return false;
    const CodeKey instrument = QuoteRegister::instrumentKey(quote->codeKey);
    QuoteDataPtr previous = findQuoteData(instrument);
    if (!quote->adjust(previous.get())) return false;
    return store(m_replyLock, m_replied, instrument, quote);
}

bool VXQuotation::publishSnapshot(bool pushed, const std::shared_ptr<QuoteData>& quote) {
    const bool stored = pushed ? onQuoteDataPush(quote) : onQuoteDataReply(quote);
    // Called after the store and outside the snapshot locks, so a listener that looks the
    // instrument up already finds this quote or a newer one.
    if (stored) CodeInfos::getInstance().onQuoteDataUpdated(pushed, quote);
    return stored;
}

// A plain look-up that never sends a request, unlike getQuoteData.
QuoteDataPtr VXQuotation::findQuoteData(const CodeKey& key) const {
    if (!key) return nullptr;
    // One snapshot per instrument, whichever key form asks.
    return findInstrument(QuoteRegister::instrumentKey(key).get());
}

void VXQuotation::clearSnapshots() {
    {
        // The two locks are taken one after the other and not held together, so a reader in
        // between may still find a replied snapshot.
        std::unique_lock lock(m_pushLock);
        m_pushed.clear();
    }
    std::unique_lock lock(m_replyLock);
    m_replied.clear();
}

QuoteDataPtr VXQuotation::findInstrument(const CodeKeyBase* instrument) const {
    // A pushed snapshot wins whenever there is one; the times of the two are not compared.
    if (QuoteDataPtr pushed = find(m_pushLock, m_pushed, instrument)) return pushed;
    return find(m_replyLock, m_replied, instrument);
}

// Spreads get their quote from their own record and leave early; everything else is looked up in
// the snapshots, and a miss returns null at once while the request goes out.
QuoteDataPtr VXQuotation::getQuoteData(const CodeKey& key) const {
    if (!key) return nullptr;
    // Spread keys and only they carry a "!A" trade code.
    const TradeCodeKey* tradeKey = key.asTradeCodeKey();
    if (tradeKey && (key->getType() == CKT_ARB) != tradeKey->isArbCustomCode()) VX_ASSERT_FAIL();
    if (key->getType() == CKT_ARB) {
        std::shared_ptr<ArbCodeInfo> arb = key.getArbCodeInfo();
        return arb ? arb->getCurrentQuote() : nullptr;
    }
    // The record's quote key read in place: this runs for every value of every position.
    CodeInfoPtr info = key.getCodeInfo();
    // An instrument whose record has a quote key with an empty code ends here, without a look-up
    // or a request.
    if (const auto* vxKey = info ? dynamic_cast<const VXCodeKey*>(info->vxCodeKey.get()) : nullptr;
        vxKey && vxKey->code().empty())
        return nullptr;
    // The instrument from the record at hand: one look-up of it, not two.
    if (QuoteDataPtr quote = findInstrument(QuoteRegister::instrumentKeyOf(key, info.get()).get())) return quote;
    // A miss asks the quote server once (it holds repeats for 5 s); an
    // expired instrument has no quote to come.
    const uint32_t today = TradeDates::getInstance().getCurTradingDay();
    // With today at 105, an expiry of 105 still asks and 104 does not. A missing record, or an
    // expiry of 0 or less, asks as well, and while today is 0 everything does.
    if (!info || info->expireDate <= 0 || uint32_t(info->expireDate) >= today)
        m_quoteServer.requestDynData({key});
    return nullptr;
}
