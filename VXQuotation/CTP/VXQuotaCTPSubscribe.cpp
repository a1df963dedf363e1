// The subscription half of the CTP market-data client: which front
// instruments it subscribes for the keys the facade routes to it, and the
// answers of the front.

#include <functional>
#include <string>
#include <string_view>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

using RegisterFn = std::function<void(const CodeKey& instrument, const CodeKey& registrant)>;

// The front instruments one registered key needs, each handed to `reg` with
// the key as registrant; a key the front cannot serve goes to rest.
void routeCode(const CodeKey& code, CodeKeySet& rest, const RegisterFn& reg) {
    if (!code) {
        VX_ASSERT_FAIL();
        return;
    }
    if (code.getType() == CKT_ARB) {
        // A spread deleted while a window still registers it (until that
        // window drops it) has no legs to subscribe; its unregistration drops
        // what it registered before.
        std::shared_ptr<ArbCodeInfo> arb = code.getArbCodeInfo();
        if (!arb) return;
        for (uint32_t i = 0; i < arb->getLegCount(); ++i) {
            const CodeKey leg = arb->getLegKey(i).getTradeCodeKey();
            if (leg) reg(leg, code);
        }
        return;
    }
    const CodeKey trade = code.getTradeCodeKey();
    const TradeCodeKey* tradeKey = trade.asTradeCodeKey();
    if (!tradeKey) {
        if (code.getType() == CKT_VXCODE)
            rest.insert(code);  // a quote-side instrument only the own server knows
        else
            VX_ASSERT_FAIL();
        return;
    }
    if (tradeKey->text().find('&') != std::string_view::npos) {
        rest.insert(code);  // combinations are not quoted by the front
        return;
    }
    if (CodeInfoPtr info = code.getCodeInfo()) {
        if (info->exchangeType == ET_SHSE) {
            rest.insert(code);
            return;
        }
        if (info->commodityType & CT_OPTION) {
            CodeInfoPtr underlying = info->getUnderlyingCodeInfo();
            if (underlying && underlying->tradeCodeKey)
                reg(underlying->tradeCodeKey, code);
            else if (info->sources & CIS_TRADE)
                VX_ASSERT_FAIL();
        }
    } else {
        VX_ASSERT_FAIL();  // still subscribed by its trade code
    }
    reg(trade, code);
}

// The instrument ids of the keys, as the library takes them.
struct IdList {
    explicit IdList(const std::vector<CodeKey>& keys) {
        texts.reserve(keys.size());
        for (const CodeKey& k : keys) {
            const TradeCodeKey* tk = k.asTradeCodeKey();
            if (!tk) {
                VX_ASSERT_FAIL();
                continue;
            }
            texts.emplace_back(tk->text());
        }
        for (std::string& t : texts) ptrs.push_back(t.data());
    }
    int count() const { return static_cast<int>(ptrs.size()); }

    std::vector<std::string> texts;
    std::vector<char*> ptrs;
};

}  // namespace

void VXQuotaCTP::addRegCodeKeyUnsafe(SubscriptionMap& map, const CodeKeySet& codes, std::vector<CodeKey>& added,
                                     CodeKeySet& rest) {
    const RegisterFn reg = [&](const CodeKey& instrument, const CodeKey& registrant) {
        auto [it, inserted] = map.try_emplace(instrument);
        it->second.codes.insert(registrant);
        if (inserted) added.push_back(instrument);
    };
    for (const CodeKey& code : codes) routeCode(code, rest, reg);
}

void VXQuotaCTP::delRegCodeKeyUnsafe(const CodeKeySet& codes, std::vector<CodeKey>& removed, CodeKeySet& rest) {
    const RegisterFn unreg = [&](const CodeKey& instrument, const CodeKey& registrant) {
        auto it = m_subs.find(instrument);
        if (it == m_subs.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        if (it->second.codes.erase(registrant) == 0) {
            VX_ASSERT_FAIL();
            return;
        }
        if (it->second.codes.empty()) {
            if (!it->second.subscribed) m_droppedUnanswered.insert(instrument);
            m_subs.erase(it);
            removed.push_back(instrument);
        }
    };
    for (const CodeKey& code : codes) {
        // A spread deleted while watched has no record left to name its legs:
        // its legs are the subscriptions it registered for.
        if (code && code.getType() == CKT_ARB && !code.getArbCodeInfo()) {
            std::vector<CodeKey> legs;
            for (const auto& [instrument, sub] : m_subs)
                if (sub.codes.count(code) > 0) legs.push_back(instrument);
            for (const CodeKey& leg : legs) unreg(leg, code);
            continue;
        }
        routeCode(code, rest, unreg);
    }
}

CodeKeySet VXQuotaCTP::regPush(const CodeKeySet& codes) {
    if (codes.empty()) return {};
    std::lock_guard lock(m_mutex);
    if (!m_current) return codes;
    std::unique_lock subLock(m_subLock);
    std::vector<CodeKey> added;
    CodeKeySet rest;
    addRegCodeKeyUnsafe(m_subs, codes, added, rest);
    subscribeMarketDataUnsafe(added, true);
    return rest;
}

CodeKeySet VXQuotaCTP::unregPush(const CodeKeySet& codes) {
    if (codes.empty()) return {};
    std::lock_guard lock(m_mutex);
    if (!m_current) return codes;
    std::vector<CodeKey> removed;
    CodeKeySet rest;
    {
        std::unique_lock subLock(m_subLock);
        delRegCodeKeyUnsafe(codes, removed, rest);
    }
    unsubscribeUnsafe(removed);
    return rest;
}

CodeKeySet VXQuotaCTP::reRegPush(const CodeKeySet& codes) {
    std::lock_guard lock(m_mutex);
    if (!m_current) return codes;
    std::unique_lock subLock(m_subLock);
    SubscriptionMap old;
    old.swap(m_subs);
    std::vector<CodeKey> added;
    CodeKeySet rest;
    addRegCodeKeyUnsafe(m_subs, codes, added, rest);
    std::vector<CodeKey> toSend;
    for (const CodeKey& instrument : added) {
        auto it = old.find(instrument);
        if (it == old.end()) {
            toSend.push_back(instrument);
            continue;
        }
        m_subs[instrument].subscribed = it->second.subscribed;
        old.erase(it);
    }
    subscribeMarketDataUnsafe(toSend, true);
    std::vector<CodeKey> gone;
    for (const auto& entry : old) gone.push_back(entry.first);
    if (m_current) unsubscribeUnsafe(gone);
    return rest;
}

bool VXQuotaCTP::subscribeMarketDataUnsafe(const std::vector<CodeKey>& instruments, bool subLockHeld) {
    if (instruments.empty()) return true;
    if (!m_current) {
        VX_ASSERT_FAIL();
        return false;
    }
    IdList ids(instruments);
    if (!m_current->subscribeMarketData(ids.ptrs.data(), ids.count())) {
        VXLOG_ERR("[CTP Quote] subscribeMarketData failed");
        if (m_state.load() != kStopped) {
            releaseUnsafe(subLockHeld);
            connectUnsafe();
        }
        return false;
    }
    startSubscribeTimer();
    return true;
}

void VXQuotaCTP::unsubscribeUnsafe(const std::vector<CodeKey>& instruments) {
    if (instruments.empty() || !m_current) return;
    IdList ids(instruments);
    m_current->unSubscribeMarketData(ids.ptrs.data(), ids.count());
}

void VXQuotaCTP::startSubscribeTimer() {
    const uint64_t epoch = m_subscribeEpoch.load();
    const auto due = static_cast<uint32_t>(TimingProfile::getInstance().ctpMdSubscribeResend.count());
    m_subscribeTimer.start(due, 0, [this, epoch] { onSubscribeTimer(epoch); });
}

void VXQuotaCTP::onSubscribeTimer(uint64_t epoch) {
    if (epoch != m_subscribeEpoch.load()) return;
    std::vector<CodeKey> pending;
    {
        std::shared_lock subLock(m_subLock);
        for (const auto& [instrument, entry] : m_subs) {
            if (!instrument) VX_ASSERT_FAIL();
            else if (!entry.subscribed) pending.push_back(instrument);
        }
    }
    if (pending.empty()) return;
    std::lock_guard lock(m_mutex);
    if (epoch != m_subscribeEpoch.load() || !m_current) return;
    subscribeMarketDataUnsafe(pending, false);
}

// ---------------------------------------------------------------------------
// Answers of the front (library thread)

namespace {

// The registered trade key of an answered id ("!A" spread, "!B" custom
// combination, else a single instrument); empty when the catalogue has none.
CodeKey answeredKey(const CThostFtdcSpecificInstrumentField& rec) {
    const std::string_view id(rec.InstrumentID, strnlen(rec.InstrumentID, sizeof rec.InstrumentID));
    uint8_t kind = CKT_TRADE;
    if (id.starts_with("!A")) kind = CKT_ARB;
    else if (id.starts_with("!B")) kind = CKT_CUSTOM;
    CodeInfos& infos = CodeInfos::getInstance();
    std::shared_lock keyLock(infos.keyLock());
    return infos.getTradeCodeKeyUnsafe(kind, id);
}

}  // namespace

void VXQuotaCTP::onRspSubData(CTPQuota::VXQuotaCTPPrivate* instance, const CThostFtdcSpecificInstrumentField& rec) {
    std::lock_guard lock(m_mutex);
    if (!instance || instance != m_current.get()) return;
    const CodeKey key = answeredKey(rec);
    std::unique_lock subLock(m_subLock);
    if (!key) {
        VX_ASSERT_FAIL();  // an id the catalogue does not know
        return;
    }
    // Dropped while its subscription was on the way (a new subscription of
    // the same id has an answer of its own, after this one).
    if (m_droppedUnanswered.erase(key) > 0) return;
    auto it = m_subs.find(key);
    if (it == m_subs.end()) {
        VX_ASSERT_FAIL();  // an answer for an id never asked
        return;
    }
    // Already confirmed: a resend of the timer crossed the late answer of
    // the first request, and both are answered.
    it->second.subscribed = true;
}

void VXQuotaCTP::onRspUnSubData(CTPQuota::VXQuotaCTPPrivate* instance, const CThostFtdcSpecificInstrumentField& rec) {
    std::lock_guard lock(m_mutex);
    if (!instance || instance != m_current.get()) return;
    const CodeKey key = answeredKey(rec);
    if (!key) {
        VX_ASSERT_FAIL();
        return;
    }
    // Usually the entry went with its last registrant before the answer came.
    std::unique_lock subLock(m_subLock);
    auto it = m_subs.find(key);
    if (it != m_subs.end()) it->second.subscribed = false;
}

std::optional<bool> VXQuotaCTP::isSubscribed(const CodeKey& tradeKey) const {
    std::shared_lock subLock(m_subLock);
    auto it = m_subs.find(tradeKey);
    if (it == m_subs.end()) return std::nullopt;
    return it->second.subscribed;
}

size_t VXQuotaCTP::subscriptionCount() const {
    std::shared_lock subLock(m_subLock);
    return m_subs.size();
}
