/*
 * Guards one position of an account with a list of entries, each a volume with a stop-profit and a
 * stop-loss line, and sends a close when a line fires. start arms the lines; a firing comes back
 * through onTriggered, which takes the entry out under the lock and sends the close after leaving
 * it. Fills add entries, a smaller position trims those nearest the market first, and price moves
 * trail the stop-losses. m_lock guards the entry list and the state, and methods ending in Unsafe
 * expect their caller to hold it. Trailing and firing store and announce their results after the
 * lock is dropped.
 */
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/LocalPositions.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLossTrigger.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// Available (closable) lots of the account's position; 0 without one.
uint32_t availableOf(AccountBase& account, const PosKey& key) {
    // The position is looked up first and its count read under the position lock. A negative count
    // is answered as 0, since a cast to unsigned would turn it into a huge volume.
    const LocalPosInfoPtr pos = account.getPosInfo(key);
    if (!pos) return 0;
    std::shared_lock guard(account.positionSuit().positions().lock());
    const int32_t available = pos->getAvailable();
    return available > 0 ? static_cast<uint32_t>(available) : 0;
}

// Whether `a` is nearer the market than `b` on the side a line guards: a
// lower stop-profit of a long, a higher stop-loss of a long, and mirrored.
bool lowerFirst(bool isLong, bool isStopProfit) { return isLong == isStopProfit; }

// Finds the entry with the lowest or highest price, as read by the given function, and passes over
// entries without a valid one; an empty answer means that no line of this kind is priced. The
// strict comparison keeps the earlier of two equals: for a long's stop-losses 95, 98 and 98, the
// first 98 is answered.
template <class Price>
StopProfitLossInfoRef topEntry(const std::vector<StopProfitLossInfoRef>& entries, bool lowest, Price price) {
    StopProfitLossInfoRef best;
    for (const StopProfitLossInfoRef& e : entries) {
        if (!e) {
            VX_ASSERT_FAIL();
            continue;
        }
        const double p = price(*e);
        if (!isValidSPLPrice(p)) continue;
        if (!best || (lowest ? p < price(*best) : p > price(*best))) best = e;
    }
    return best;
}

// A line past the day's limit on its far side (a long's stop-loss under the
// lower limit, its stop-profit over the upper one; mirrored for a short)
// cannot fire today: stored lines meet a new day's limits after a restart.
// It stays armed, for a later day whose limits reach it, and the trader is
// told that today the position is not guarded there. (A line past the near
// limit fires at once: the market is beyond it all day.)
void noteUnreachable(const StopProfitLoss& watcher, const StopProfitLossInfo& entry, const QuoteData& quote,
                     int32_t logType) {
    // Without a valid, ordered pair of limits it cannot be judged what is reachable, so nothing is
    // reported.
    if (!isValidNumber(quote.upperLimitPrice) || !isValidNumber(quote.lowerLimitPrice) ||
        !(quote.upperLimitPrice >= quote.lowerLimitPrice))
        return;
    const bool isLong = watcher.direction == DirectionType::Buy;
    auto check = [&](const SPLInfoBase& line, bool isStopProfit) {
        if (!isValidSPLPrice(line.price)) return;
        // True for lines the market has to rise to: a long's stop-profit and a short's stop-loss.
        // With a lower limit of 90, a long's stop-loss at 88 is reported, while one at exactly 90
        // can still be reached and is not.
        const bool above = isLong == isStopProfit;
        const double limit = above ? quote.upperLimitPrice : quote.lowerLimitPrice;
        if (above ? line.price <= limit : line.price >= limit) return;
        const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(watcher.getAccountID()));
        Logs::getInstance().logError(logType, account ? account->getShowName() : std::wstring(),
                                     L"[{}]{}价{}{}{}，今日无法触发，仍保留 数量:{}", watcher.keyText(),
                                     isStopProfit ? L"止盈" : L"止损", splPriceText(line.price),
                                     above ? L"高于涨停价" : L"低于跌停价", splPriceText(limit), entry.volume);
    };
    check(entry.profit, true);
    check(entry.loss, false);
}

}  // namespace

// The store gets a handle that shares ownership of the watcher, so the watcher lives at least as
// long as the handle. Without a store the call does nothing.
void saveSPLSoon(const StopProfitLossRef& spl) {
    if (!spl) return;
    if (LocalData* store = AccountMgr::getStore()) store->saveSPLSoon(spl->storedRef());
}

// A constructor cannot answer a refusal: when addSPLUnsafe turns the fill down, the watcher is
// left with no entry, which entryCount shows. The entry is not armed before start.
StopProfitLoss::StopProfitLoss(const AccKey& acc, const PosKey& pos, const OrderSPLInfo& params, uint32_t volume,
                               double fillPrice)
    : AccPosKey(acc, pos) {
    std::unique_lock guard(m_lock);
    addSPLUnsafe(params, volume, fillPrice);
}

StopProfitLoss::StopProfitLoss(const AccKey& acc, const PosKey& pos, uint32_t available) : AccPosKey(acc, pos) {
    m_entries.push_back(std::make_shared<StopProfitLossInfo>(static_cast<char>(direction), available));
}

// Entries are cloned, so editing the copy leaves the lines of the original alone, and empty ones
// are dropped. The running state is not taken over, and the fresh enable_shared_from_this base
// gives the copy an ownership of its own.
StopProfitLoss::StopProfitLoss(const StopProfitLoss& other)
    : AccPosKey(other), std::enable_shared_from_this<StopProfitLoss>() {
    std::shared_lock guard(other.m_lock);
    settings = other.settings;
    rules = other.rules;
    for (const StopProfitLossInfoRef& e : other.m_entries)
        if (e) m_entries.push_back(std::make_shared<StopProfitLossInfo>(*e));
}

// Rebuilds what saveUnsafe wrote. An unusable position key fails the whole watcher, an entry that
// is no object costs only itself, and a setting that cannot be read keeps its default. No lock is
// needed while the watcher is still local to this call.
std::shared_ptr<StopProfitLoss> StopProfitLoss::fromStored(const AccKey& acc, const JValue& obj) {
    if (!obj.isObj() || !obj.get("pok").isArr()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const PosKey pos{JObj(obj)};
    if (!pos.code || (pos.direction != DirectionType::Buy && pos.direction != DirectionType::Sell)) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto spl = std::make_shared<StopProfitLoss>(acc, pos);
    const char dir = static_cast<char>(pos.direction);
    for (const JValue item : obj.get("spl0").toArr()) {
        if (!item.isObj()) {
            VX_ASSERT_FAIL();
            continue;
        }
        spl->m_entries.push_back(std::make_shared<StopProfitLossInfo>(item, dir));
    }
    const JArr s = obj.get("spl1").toArr();
    Settings& st = spl->settings;
    auto u32 = [&s](size_t i, uint32_t def) {
        const JValue v = s.get(i);
        return v.isUInt() && v.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(v.toUInt()) : def;
    };
    // Only the two prices a trigger watches are taken; another keeps the default.
    auto priceType = [&](size_t i, uint8_t def) {
        // A missing element yields the default without a record. A number other than the two
        // supported ones, 3 for example, is recorded and the default kept.
        const uint32_t t = u32(i, def);
        if (t == 2 || t == 5) return static_cast<uint8_t>(t);
        if (s.get(i).isValid()) VX_ASSERT_FAIL();
        return def;
    };
    // The positions 0 to 5 mirror the order of the addUInt calls in saveUnsafe; a new setting
    // belongs at the end, or stored rows would be read into the wrong fields.
    st.profitTimes = u32(0, st.profitTimes);
    st.profitPriceType = priceType(1, st.profitPriceType);
    st.lossTimes = u32(2, st.lossTimes);
    st.lossPriceType = priceType(3, st.lossPriceType);
    st.overTicksShort = u32(4, st.overTicksShort);
    st.overTicksLong = u32(5, st.overTicksLong);
    spl->rules = RulePackage(obj);
    return spl;
}

void StopProfitLoss::save(JObjMut& obj) const {
    std::shared_lock guard(m_lock);
    saveUnsafe(obj);
}

void StopProfitLoss::saveUnsafe(JObjMut& obj) const {
    // The account id is written here, but fromStored takes the account from its caller.
    obj.addUInt("r", static_cast<uint32_t>(getAccountID()));
    PosKey::save(obj);
    JArrMut entries = obj.addArr("spl0");
    for (const StopProfitLossInfoRef& e : m_entries) {
        if (!e) continue;
        JObjMut item = entries.addObj();
        e->save(item);
    }
    JArrMut s = obj.addArr("spl1");
    s.addUInt(settings.profitTimes);
    s.addUInt(settings.profitPriceType);
    s.addUInt(settings.lossTimes);
    s.addUInt(settings.lossPriceType);
    s.addUInt(settings.overTicksShort);
    s.addUInt(settings.overTicksLong);
    rules.save(obj);
}

// The aliasing constructor makes a pointer to the m_stored member that counts as an owner of the
// whole watcher. The watcher must already be held by a shared_ptr, otherwise shared_from_this
// throws.
std::shared_ptr<StoredSPL> StopProfitLoss::storedRef() {
    return std::shared_ptr<StoredSPL>(shared_from_this(), &m_stored);
}

// ---------------------------------------------------------------------------
// Running

void StopProfitLoss::start(int32_t logType) {
    // Asked before the lock: the quote service is not called under it.
    const QuoteDataPtr quote = code ? TradeQuotes::find(code) : nullptr;
    // Copies are taken under the lock and examined after it: noteUnreachable looks up the account
    // and writes logs, and the live entries may change once the lock is free.
    std::vector<StopProfitLossInfo> armed;
    {
        std::unique_lock guard(m_lock);
        if (m_state != kNew && m_state != kStopped) VX_ASSERT_FAIL();
        m_state = kRunning;
        // The flag mirrors m_state so that it can be read without the lock. Both are set before
        // the first line is armed; a trigger that fires during the loop waits in onTriggered for
        // this lock and then finds the watcher running.
        m_running.store(true, std::memory_order_release);
        const StopProfitLossRef self = shared_from_this();
        for (const StopProfitLossInfoRef& e : m_entries) {
            if (!e) {
                VX_ASSERT_FAIL();
                continue;
            }
            StopProfitLossInfo::startUnsafe(self, e, logType);
            if (quote) armed.emplace_back(*e);
        }
    }
    for (const StopProfitLossInfo& e : armed) noteUnreachable(*this, e, *quote, logType);
}

// Disarming and the change of state share one hold of the lock, so a firing that waits for it
// finds the watcher stopped and leaves its entry in place for the next start.
void StopProfitLoss::stop(int32_t logType) {
    std::unique_lock guard(m_lock);
    for (const StopProfitLossInfoRef& e : m_entries)
        if (e) e->stopUnsafe(*this, logType);
    m_state = kStopped;
    m_running.store(false, std::memory_order_release);
}

// The new entry is only listed: nothing is armed, stored or announced here.
StopProfitLossInfoRef StopProfitLoss::addInfo(uint32_t volume) {
    auto entry = std::make_shared<StopProfitLossInfo>(static_cast<char>(direction), volume);
    std::unique_lock guard(m_lock);
    m_entries.push_back(entry);
    return entry;
}

// Compares identity, since two entries may have equal prices and volumes. False tells onTriggered
// that the entry was taken out by someone else before.
bool StopProfitLoss::eraseUnsafe(const StopProfitLossInfo* entry) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [entry](const StopProfitLossInfoRef& e) { return e.get() == entry; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

void StopProfitLoss::delInfo(const StopProfitLossInfoRef& entry) {
    std::unique_lock guard(m_lock);
    if (!entry || !eraseUnsafe(entry.get())) {
        VX_ASSERT_FAIL();
        return;
    }
    // Its lines would otherwise fire for an entry no longer held.
    entry->withdrawUnsafe();
}

uint32_t StopProfitLoss::getVolumeUnsafe() const {
    // Summed in 64 bits and capped: two entries of 3,000,000,000 lots give 4,294,967,295, where a
    // 32-bit sum would wrap to 1,705,032,704 and could look smaller than the position.
    uint64_t sum = 0;
    for (const StopProfitLossInfoRef& e : m_entries)
        if (e) sum += e->volume;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

size_t StopProfitLoss::entryCount() const {
    std::shared_lock guard(m_lock);
    return m_entries.size();
}

std::vector<StopProfitLossInfoRef> StopProfitLoss::getEntries() const {
    std::shared_lock guard(m_lock);
    // The list is a snapshot, but its pointers lead to the live entries, which go on changing
    // under the lock.
    return m_entries;
}

// ---------------------------------------------------------------------------
// Fitting to the position

bool StopProfitLoss::shrinkVolume(int32_t logType, AccountBase& account) {
    // Position and quote are read before m_lock is taken, so neither lookup is nested inside it. A
    // missing position counts as 0 available, which takes out the entries down to those without a
    // price.
    const uint32_t available = availableOf(account, *this);
    const QuoteDataPtr quote = code ? TradeQuotes::find(code) : nullptr;
    double reference = quote ? quote->getNewPrice() : INVALID_VALUE;
    if (!isValidSPLPrice(reference)) reference = INVALID_VALUE;

    std::unique_lock guard(m_lock);
    const uint32_t watched = getVolumeUnsafe();
    if (watched <= available) return false;
    uint32_t excess = watched - available;
    Logs::getInstance().addLog(logType, account.getShowName(), L"调整[{}]止损止盈数量：-{}", keyText(), excess);
    const bool isLong = direction == DirectionType::Buy;
    bool cut = false;
    // Each pass cuts the entry whose line is nearest the reference price. Watching 10 lots with 4
    // available leaves an excess of 6: a nearest entry of 5 is removed, and the next one of 5
    // shrinks to 4. A pass either uses up the excess or removes an entry, so the loop ends even
    // with entries of volume 0.
    while (excess > 0) {
        const StopProfitLossInfoRef bestProfit =
            topEntry(m_entries, lowerFirst(isLong, true), [](const StopProfitLossInfo& e) { return e.profit.price; });
        const StopProfitLossInfoRef bestLoss =
            topEntry(m_entries, lowerFirst(isLong, false), [](const StopProfitLossInfo& e) { return e.loss.price; });
        if (!bestProfit && !bestLoss) {
            VX_ASSERT_FAIL();  // only unpriced entries remain
            break;
        }
        // Without a usable last price the middle of the two nearest lines stands in, 100 for a
        // stop-profit at 110 and a stop-loss at 90. With lines on one side only, the nearest line
        // itself is the reference. The value is set once and kept for the later passes.
        if (reference == INVALID_VALUE) {
            if (bestProfit && bestLoss) {
                if (bestProfit->profit.price == bestLoss->loss.price) VX_ASSERT_FAIL();
                reference = (bestProfit->profit.price + bestLoss->loss.price) / 2;
            } else {
                reference = bestProfit ? bestProfit->profit.price : bestLoss->loss.price;
            }
        }
        // The stop-loss is chosen unless the stop-profit is strictly nearer, so a tie, as with the
        // middle price above, cuts the entry of the stop-loss.
        StopProfitLossInfoRef chosen = bestLoss;
        if (!bestLoss || (bestProfit && std::abs(bestProfit->profit.price - reference) <
                                            std::abs(bestLoss->loss.price - reference)))
            chosen = bestProfit;
        cut = true;
        // An excess equal to the entry's volume takes the other branch, so this path does not
        // leave an entry with 0 lots.
        if (excess < chosen->volume) {
            chosen->volume -= excess;
            excess = 0;
        } else {
            excess -= chosen->volume;
            eraseUnsafe(chosen.get());
            // Its lines would otherwise fire for lots no longer watched.
            chosen->withdrawUnsafe();
        }
    }
    return cut;
}

// ---------------------------------------------------------------------------
// Trailing and firing

bool StopProfitLoss::onFloatPriceUnsafe(uint32_t ticks, double tick) {
    bool moved = false;
    for (const StopProfitLossInfoRef& e : m_entries) {
        if (!e) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Only the stop-loss trails. The loop does not end at the first move, because each entry
        // follows the price on its own.
        if (e->loss.onFloatPrice(ticks, tick)) moved = true;
    }
    return moved;
}

bool StopProfitLoss::onFloatPrice(uint32_t ticks, double tick) {
    bool moved = false;
    {
        // The inner scope drops the lock before the event and the saving, since save takes the
        // same lock again.
        std::unique_lock guard(m_lock);
        moved = onFloatPriceUnsafe(ticks, tick);
    }
    if (moved) {
        postChanged();
        saveSPLSoon(shared_from_this());
    }
    return moved;
}

// For callers that must not wait. True means that the price was handled, whether or not a stop
// moved; false means that the lock was busy and the price was not applied. This differs from
// onFloatPrice, whose answer tells whether something moved.
bool StopProfitLoss::tryFloatPrice(uint32_t ticks, double tick) {
    bool moved = false;
    {
        std::unique_lock guard(m_lock, std::try_to_lock);
        if (!guard.owns_lock()) return false;
        moved = onFloatPriceUnsafe(ticks, tick);
    }
    if (moved) {
        postChanged();
        // A moved stop must survive a crash right after it.
        saveSPLSoon(shared_from_this());
    }
    return true;
}

// Claims the entry under the lock, sends the close without it, then plays the sound, stores and
// announces. Taking the entry out first is what prevents a double close: when its other line fires
// as well, eraseUnsafe finds nothing and that firing ends there.
void StopProfitLoss::onTriggered(const StopProfitLossInfoRef& entry, int32_t triggerId, bool isStopProfit) {
    if (!entry) {
        VX_ASSERT_FAIL();
        return;
    }
    bool empty = false;
    {
        // The firing's records and the close's are filed, and the sound is
        // played, once the close's request has left.
        const Logs::Holding holding;
        {
            std::unique_lock guard(m_lock);
            SPLInfoBase& fired = isStopProfit ? static_cast<SPLInfoBase&>(entry->profit) : entry->loss;
            if (m_state != kRunning) {
                // The registry drops the fired trigger: the next start arms the line again.
                if (triggerId != 0 && fired.triggerID == triggerId) fired.triggerID = 0;
                return;
            }
            if (!eraseUnsafe(entry.get())) {
                // A line withdrawn while it fired: its entry left before.
                if (triggerId != 0 && fired.triggerID == triggerId) VX_ASSERT_FAIL();
                return;
            }
            entry->onTriggeredUnsafe(triggerId, isStopProfit, *this);
            empty = m_entries.empty();
        }
        // Outside the exclusive hold, because doCloseOrder takes m_lock shared to copy the rules.
        // Its answer is not used: the entry stays removed even when no close could be sent.
        doCloseOrder(*entry, isStopProfit);
    }
    AudioPlayer::getInstance().play(isStopProfit ? kSoundStopProfit : kSoundStopLoss);
    // Keeps the watcher alive to the end of the call, as clearSPL may drop the account's reference
    // to it and postChanged still runs afterwards.
    const StopProfitLossRef self = shared_from_this();
    if (empty) {
        if (const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(getAccountID())))
            account->stopProfitLosses().clearSPL(*this);
    } else {
        saveSPLSoon(self);
    }
    postChanged();
}

// Closes the smaller of the entry's volume and what is available now, so lots closed elsewhere in
// the meantime are not ordered again: an entry of 5 with 3 available sends 3. False when the
// account is gone, nothing is available or the order does not start.
bool StopProfitLoss::doCloseOrder(const StopProfitLossInfo& entry, bool isStopProfit) {
    const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(getAccountID()));
    if (!account) {
        VX_ASSERT_FAIL();
        return false;
    }
    account->prefetchSend();
    const uint32_t volume = std::min(availableOf(*account, *this), entry.volume);
    if (volume == 0) {
        Logs::getInstance().logError(kLogStopProfitLoss, account->getShowName(), L"{}:平仓时可用数量不足", keyText());
        return false;
    }
    const bool isLong = direction == DirectionType::Buy;
    InsertOrderInfoEx request(code, SelAccGroup(account));
    // The close trades against the position: '1' for a long, '0' for a short.
    request.direction = isLong ? '1' : '0';
    request.offsetFlag = '1';
    request.hedgeFlag = static_cast<char>(hedge);
    request.price = INVALID_VALUE;
    // The request holds a signed volume, so a larger unsigned one is capped instead of turning
    // negative.
    request.volume = static_cast<int32_t>(std::min<uint32_t>(volume, INT32_MAX));
    request.orderCondition = OrderConditionType::GFD;
    request.timeCondition = getTimeType(request.orderCondition);
    request.volumeCondition = getVolumeType(request.orderCondition);
    // How the close is priced belongs to the entry's line; it is separate from the price type in
    // settings, which selects what the trigger watches.
    const uint8_t priceType = isStopProfit ? entry.profit.closePriceType : entry.loss.closePriceType;
    request.priceType = static_cast<PriceType>(priceType);
    // Only these two price types take extra ticks, counted by the side of the position; the others
    // keep the request's own value.
    if (request.priceType == PriceType::Counter || request.priceType == PriceType::Queue)
        request.overPriceTicks = static_cast<int32_t>(
            std::min<uint32_t>(isLong ? settings.overTicksLong : settings.overTicksShort, INT32_MAX));
    {
        std::shared_lock guard(m_lock);
        request.rules = rules;
    }
    // Without a quote both adjustments below are skipped, and the close goes out with the price
    // type and ticks set above.
    const QuoteDataPtr quote = TradeQuotes::find(code);
    // At a limit move the side the close takes from is empty: the close
    // goes at the limit price of its own side, not nowhere.
    if (request.priceType == PriceType::Counter && quote && !isValidNumber(quote->getOppPrice(request.direction))) {
        request.priceType = PriceType::LimitBoard;
        // Already at the limit there is no room for extra ticks; zero also makes the fitting below
        // pass over this request.
        request.overPriceTicks = 0;
    }
    // Over-price ticks reach the limit of the close's side at most: past it
    // the exchange refuses the close, and the line that fired is gone.
    if (request.overPriceTicks > 0 && quote) {
        const CodeInfoBasePtr info = code->getCodeInfoBase();
        const double base = quote->getPrice(static_cast<int>(request.priceType), request.direction);
        const double limit = isLong ? quote->lowerLimitPrice : quote->upperLimitPrice;
        if (info && info->priceTick > 0 && isValidNumber(base) && isValidNumber(limit)) {
            // Whole ticks between the base price and the limit. Selling a long at base 3500 with a
            // lower limit of 3498 and a tick of 1 leaves room for 2, so 5 requested ticks become
            // 2. The small addend keeps a quotient such as 1.9999999 from being floored to 1, and
            // a base beyond the limit gives a negative room that is clamped to 0.
            const double room = std::floor((isLong ? base - limit : limit - base) / info->priceTick + 1e-6);
            request.overPriceTicks = static_cast<int32_t>(
                std::clamp<double>(room, 0, static_cast<double>(request.overPriceTicks)));
        }
    }
    return TradeOrders::startOrder(request, kLogStopProfitLoss) != nullptr;
}

// ---------------------------------------------------------------------------
// Entries of fills

StopProfitLossInfoRef StopProfitLoss::addSPLUnsafe(const OrderSPLInfo& params, uint32_t volume, double fillPrice) {
    // All refusals come before the append, so an empty answer means that the list is as it was.
    // The caller holds m_lock exclusively.
    if (!isValidSPLPrice(fillPrice)) {
        VXLOG_WARN("dTradedPrice is invalid");
        return nullptr;
    }
    const CodeInfoBasePtr info = code ? code->getCodeInfoBase() : nullptr;
    if (!info) {
        VXLOG_WARN("codeInfo is null");
        return nullptr;
    }
    const double tick = info->priceTick;
    // Offsets in ticks without a tick would put both lines on the fill price.
    if (params.relative && (!std::isfinite(tick) || !(tick > 0) || tick == INVALID_VALUE)) {
        VXLOG_WARN("priceTick is invalid");
        return nullptr;
    }
    auto entry = std::make_shared<StopProfitLossInfo>(params, static_cast<char>(direction), volume, fillPrice, tick);
    // Listed but not armed: addSPL arms it under the same lock, while an entry made by the
    // constructor waits for start.
    m_entries.push_back(entry);
    return entry;
}

bool StopProfitLoss::addSPL(const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType) {
    // A code that fails the check is turned away before the lock is taken; otherwise the check
    // supplies the trading day that dates the entry.
    const auto [failure, day] = checkTradeCode(code);
    if (failure) return false;
    {
        std::unique_lock guard(m_lock);
        const StopProfitLossInfoRef entry = addSPLUnsafe(params, volume, fillPrice);
        if (!entry) return false;
        // Dated before it is armed, within one hold of the lock. onNewTradingDay later compares
        // this day to decide whether the entry stays.
        entry->tradingDay = static_cast<uint32_t>(day);
        StopProfitLossInfo::startUnsafe(shared_from_this(), entry, logType);
    }
    postChanged();
    return true;
}

// Answers the reason why the code cannot be traded, or null after dating all entries with the
// current trading day. On a failure the dates are left alone.
const wchar_t* StopProfitLoss::checkCode() {
    const auto [failure, day] = checkTradeCode(code);
    if (failure) return failure;
    std::unique_lock guard(m_lock);
    for (const StopProfitLossInfoRef& entry : m_entries)
        if (entry) entry->tradingDay = static_cast<uint32_t>(day);
    return nullptr;
}

// Answers whether entries were dropped. With a new day of 6, entries dated 0 and 5 stay and one
// dated 7 goes.
bool StopProfitLoss::onNewTradingDay(uint32_t tradingDay) {
    std::unique_lock guard(m_lock);
    const size_t before = m_entries.size();
    std::erase_if(m_entries, [tradingDay](const StopProfitLossInfoRef& e) {
        if (!e) {
            VX_ASSERT_FAIL();
            return true;
        }
        // An entry dated after the new day belongs to a session that never
        // came (a day switched back); stored entries (day 0) and older ones stay.
        if (e->tradingDay <= tradingDay) return false;
        // Withdrawn before it leaves the list, so that its lines do not fire for an entry no
        // longer held.
        e->withdrawUnsafe();
        return true;
    });
    return m_entries.size() != before;
}

// ---------------------------------------------------------------------------
// Reports

StopProfitLossInfoRef StopProfitLoss::getTopProfitInfoUnsafe() const {
    // The stop-profit the market would reach first: of 110 and 120 the 110 for a long, of 90 and
    // 80 the 90 for a short.
    return topEntry(m_entries, lowerFirst(direction == DirectionType::Buy, true),
                    [](const StopProfitLossInfo& e) { return e.profit.price; });
}

StopProfitLossInfoRef StopProfitLoss::getTopLossInfoUnsafe() const {
    // The mirror of the stop-profit case: of 90 and 95 the 95 for a long, of 110 and 105 the 105
    // for a short.
    return topEntry(m_entries, lowerFirst(direction == DirectionType::Buy, false),
                    [](const StopProfitLossInfo& e) { return e.loss.price; });
}

FieldValue StopProfitLoss::getValue(int field) const {
    if (field != kFieldStopProfit && field != kFieldStopLoss) return FieldValue();
    // Held until the value has been read, not just while the entry is picked, because its prices
    // change under this lock. Another field, or no priced line of the kind asked for, gives an
    // empty value.
    std::shared_lock guard(m_lock);
    const StopProfitLossInfoRef top = field == kFieldStopProfit ? getTopProfitInfoUnsafe() : getTopLossInfoUnsafe();
    return top ? top->getValue(*this, field) : FieldValue();
}

const wchar_t* StopProfitLoss::getText(int field, ItemTextColor& cell) const {
    return cell.set(getValue(field));
}

uint8_t StopProfitLoss::getPriceDecimals() const {
    const CodeInfoBasePtr info = code ? code->getCodeInfoBase() : nullptr;
    // Two decimals are used while the instrument's details are not available.
    return info ? info->priceDecimals : 2;
}

std::wstring StopProfitLoss::keyText() const {
    return fmt::format(L"{} {} {}", to_wide(PosKey::getTradeCode()), toText(direction), toText(hedge));
}

void StopProfitLoss::postChanged() const {
    // The account is looked up by id for each event and not kept here, so a watcher whose account
    // is gone posts nothing.
    if (const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(getAccountID())))
        account->postEvent(kMsgStopProfitLossChanged);
}

// ---------------------------------------------------------------------------
// Triggers

namespace {

// Position side and price type are template parameters of the trigger, so the run-time values are
// mapped here to one of four classes, with 48 for a long and 49 for a short. The cast in each
// conditional is needed because the two shared_ptr types have no common type by themselves. A
// price type other than 2 or 5 is recorded and gives no trigger; fromStored accepts the same two,
// and both places must change together.
template <template <char, uint8_t> class T>
std::shared_ptr<QuoteTrigger> buildTrigger(const StopProfitLossRef& watcher, const StopProfitLossInfoRef& entry,
                                           uint8_t priceType, uint32_t times) {
    const bool isLong = watcher->direction == DirectionType::Buy;
    const CodeKey& key = watcher->code;
    if (priceType == 2)
        return isLong ? std::shared_ptr<QuoteTrigger>(std::make_shared<T<48, 2>>(key, watcher, entry, times))
                      : std::make_shared<T<49, 2>>(key, watcher, entry, times);
    if (priceType == 5)
        return isLong ? std::shared_ptr<QuoteTrigger>(std::make_shared<T<48, 5>>(key, watcher, entry, times))
                      : std::make_shared<T<49, 5>>(key, watcher, entry, times);
    VXLOG_WARN("newTrigger: price type {}", priceType);
    VX_ASSERT_FAIL();
    return nullptr;
}

}  // namespace

// The trigger count is passed by value from the settings at this moment, so a later change reaches
// only triggers built after it. The watcher must be owned by a shared_ptr, since the trigger is
// given one to it.
std::shared_ptr<QuoteTrigger> StopProfitLoss::newProfitTrigger(uint8_t priceType, const StopProfitLossInfoRef& entry) {
    if (!code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return buildTrigger<StopProfitTrigger>(shared_from_this(), entry, priceType, settings.profitTimes);
}

// Works like newProfitTrigger but with a count of its own: with profitTimes 1 and lossTimes 3, the
// loss trigger is built with 3.
std::shared_ptr<QuoteTrigger> StopProfitLoss::newLossTrigger(uint8_t priceType, const StopProfitLossInfoRef& entry) {
    if (!code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return buildTrigger<StopLossTrigger>(shared_from_this(), entry, priceType, settings.lossTimes);
}
