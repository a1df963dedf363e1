/*
 * Implements one protective entry of a watcher: a stop-profit line and a trailing stop-loss line
 * that cover the same volume. startUnsafe registers the lines as quote triggers and keeps their
 * ids; when one line fires, onTriggeredUnsafe clears its id and withdraws the other, so an entry
 * closes once. stopUnsafe withdraws both and resets the trail, so that a later start can arm them
 * again. The load and save methods carry prices, price types, steps, volume, creation time and
 * validity, but no trigger ids or state, so a loaded entry has to be started.
 */
#include "Trade/VXTrade/Strategy/StopProfitLossInfo.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/QuoteTrigger.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXUtility/Json/Json.h"

namespace {

// Gives the move that trails a stop-loss price: down for direction '1', up for any other value.
// Amounts are passed as positive numbers.
std::function<void(double&, double)> adjusterFor(char direction) {
    if (direction == '1') return [](double& price, double amount) { price -= amount; };
    return [](double& price, double amount) { price += amount; };
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Withdraws an armed line's trigger.
void withdraw(SPLInfoBase& line) {
    // Id 0 marks a line that is not armed, so withdrawing twice does nothing the second time.
    if (line.triggerID == 0) return;
    QuoteTriggers::getInstance().delTrigger(line.triggerID);
    line.triggerID = 0;
}

// An ordinary record of the watcher's account.
void logFor(const StopProfitLoss& watcher, int32_t type, std::wstring_view text) {
    // An account that is no longer found leaves the source empty; the record is still written.
    const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(watcher.getAccountID()));
    Logs::getInstance().addLogText(type, account ? account->getShowName() : std::wstring(), text);
}

std::wstring tradeCodeText(const StopProfitLoss& watcher) {
    return to_wide(static_cast<const PosKey&>(watcher).getTradeCode());
}

}  // namespace

// Rounding to six decimals hides binary noise: 0.1 + 0.2 is shown as 0.3, not 0.30000000000000004.
std::wstring splPriceText(double price) {
    if (!isValidSPLPrice(price)) return L"--";
    const double rounded = std::round(price * 1e6) / 1e6;
    // {} prints the shortest form that reads back; -0 prints as 0.
    return fmt::format(L"{}", rounded == 0 ? 0.0 : rounded);
}

// Zero is reserved for "not armed"; storing it here would make an armed line look free to arm
// again.
void SPLInfoBase::setTriggerID(int32_t id) {
    if (id == 0) VX_ASSERT_FAIL();
    triggerID = id;
}

void SPLInfoBase::loadLine(const JValue& obj) {
    const JValue p = obj.get("spi0");
    price = p.isReal() ? p.toDouble(0) : 0;
    const JValue t = obj.get("spi1");
    // The range check comes before the narrowing cast: a stored 261 would otherwise wrap to 5 and
    // pass for a real price type.
    closePriceType = t.isUInt() && t.toUInt() <= 0xff ? static_cast<uint8_t>(t.toUInt()) : kDefaultClosePriceType;
}

void SPLInfoBase::saveLine(JObjMut& obj) const {
    obj.addDouble("spi0", price);
    obj.addUInt("spi1", closePriceType);
}

StopLossInfo::StopLossInfo(char direction) : adjuster(adjusterFor(direction)) {}

void StopLossInfo::load(const JValue& obj) {
    loadLine(obj);
    const JValue f = obj.get("sli0");
    // A missing, mistyped or too large step becomes 0, which turns trailing off in onFloatPrice.
    floatStep = f.isUInt() && f.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(f.toUInt()) : 0;
}

void StopLossInfo::save(JObjMut& obj) const {
    saveLine(obj);
    obj.addUInt("sli0", floatStep);
}

// `ticks` is the total favourable movement, not the change since the last call, and must not fall
// below what was already applied. Only whole steps count: with floatStep 3, floatApplied 3 and
// ticks 8, whole is 6, so the price moves by 3 ticks and floatApplied becomes 6. Calling again
// with 8 changes nothing and returns false.
bool StopLossInfo::onFloatPrice(uint32_t ticks, double tick) {
    if (floatStep == 0) return false;
    if (ticks < floatApplied) VX_ASSERT_FAIL();
    const uint32_t whole = ticks - ticks % floatStep;
    if (whole <= floatApplied) return false;
    if (adjuster) adjuster(price, static_cast<double>(whole - floatApplied) * tick);
    floatApplied = whole;
    return true;
}

StopProfitLossInfo::StopProfitLossInfo(char direction, uint32_t volume_)
    : volume(volume_), creationTime(nowSeconds()), loss(direction) {}

// Turns the order's parameters into line prices once, from the fill price and the tick; later
// trailing works on the resulting price.
StopProfitLossInfo::StopProfitLossInfo(const OrderSPLInfo& params, char direction, uint32_t volume_,
                                       double fillPrice_, double tick)
    : volume(volume_), creationTime(nowSeconds()), fillPrice(fillPrice_), loss(direction) {
    profit.price = params.getStopProfit(direction, fillPrice_, tick);
    profit.closePriceType = static_cast<uint8_t>(params.stopProfitPriceType);
    loss.price = params.getStopLoss(direction, fillPrice_, tick);
    loss.closePriceType = static_cast<uint8_t>(params.stopLossPriceType);
    loss.floatStep = params.floatStep;
}

StopProfitLossInfo::StopProfitLossInfo(const JValue& obj, char direction) : loss(direction) {
    const JValue v = obj.get("pli0");
    // Unreadable volume loads as 0 instead of being truncated; validity outside 0 to 2 likewise
    // falls back to 0.
    volume = v.isUInt() && v.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(v.toUInt()) : 0;
    creationTime = obj.get("pli1").toInt64(0);
    const JValue d = obj.get("pli4");
    validity = d.isInt() && d.toInt() >= 0 && d.toInt() <= 2 ? static_cast<uint8_t>(d.toInt()) : 0;
    profit.load(obj.get("pli2"));
    loss.load(obj.get("pli3"));
}

// State and trading day are not copied and take their member defaults. The record that
// onTriggeredUnsafe formats from such a copy uses neither.
StopProfitLossInfo::StopProfitLossInfo(const StopProfitLossInfo& other)
    : volume(other.volume),
      creationTime(other.creationTime),
      validity(other.validity),
      fillPrice(other.fillPrice),
      profit(other.profit),
      loss(other.loss) {}

void StopProfitLossInfo::save(JObjMut& obj) const {
    obj.addUInt("pli0", volume);
    obj.addInt64("pli1", creationTime);
    obj.addInt("pli4", validity);
    JObjMut p = obj.addObj("pli2");
    profit.save(p);
    JObjMut l = obj.addObj("pli3");
    loss.save(l);
}

// Reads the watcher's settings, so the caller must hold its lock. The price types shown are those
// that trigger the lines, not the lines' own closePriceType.
std::wstring StopProfitLossInfo::getDescribe(const StopProfitLoss& watcher) const {
    std::wstring out;
    const StopProfitLoss::Settings& s = watcher.settings;
    if (isValidSPLPrice(loss.price))
        out += fmt::format(L"止损({}{}元{}次浮动:{})", toText(static_cast<PriceType>(s.lossPriceType)),
                           splPriceText(loss.price), s.lossTimes, loss.floatStep);
    if (isValidSPLPrice(profit.price))
        out += fmt::format(L"止盈({}{}元{}次)", toText(static_cast<PriceType>(s.profitPriceType)),
                           splPriceText(profit.price), s.profitTimes);
    out += fmt::format(L"：{} {} {} 数量:{} 有效期:{} 交易日:{}", tradeCodeText(watcher), toText(watcher.direction),
                       toText(watcher.hedge), volume, toText(static_cast<ValidDateType>(validity)), tradingDay);
    return out;
}

void StopProfitLossInfo::getDescribe(const StopProfitLoss& watcher, wchar_t* buffer, size_t capacity) const {
    if (!buffer || capacity == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring text = getDescribe(watcher);
    // One place is kept for the terminator, so longer text is cut: a capacity of 253 holds at most
    // 252 characters.
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
}

FieldValue StopProfitLossInfo::getValue(const StopProfitLoss& watcher, int field) const {
    double price = 0;
    if (field == StopProfitLoss::kFieldStopProfit) price = profit.price;
    else if (field == StopProfitLoss::kFieldStopLoss) price = loss.price;
    else return FieldValue();
    if (!isValidSPLPrice(price)) return FieldValue::invalid();
    // The nested braces take the decimals as precision: price 3512.5, one decimal and volume 2
    // give "3512.5/2".
    return FieldValue::ofOwnedWText(fmt::format(L"{:.{}f}/{}", price, watcher.getPriceDecimals(), volume));
}

std::wstring StopProfitLossInfo::recordText(const StopProfitLoss& watcher) const {
    return fmt::format(L"{} {} {} 数量:{} {} / {} / {}", tradeCodeText(watcher), toText(watcher.direction),
                       toText(watcher.hedge), volume, splPriceText(loss.price), loss.floatStep,
                       splPriceText(profit.price));
}

// Runs under the watcher's lock. Lines that already have a trigger id are skipped, so a repeated
// start does not register them twice.
void StopProfitLossInfo::startUnsafe(const std::shared_ptr<StopProfitLoss>& watcher,
                                     const std::shared_ptr<StopProfitLossInfo>& entry, int32_t logType) {
    if (!watcher || !entry) {
        VX_ASSERT_FAIL();
        return;
    }
    // An armed entry (added while its watcher was stopped) only gets the
    // lines armed again that fired unheard meanwhile.
    if (entry->state == kTriggered) VX_ASSERT_FAIL();
    entry->state = kArmed;

    const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(watcher->getAccountID()));
    const std::wstring source = account ? account->getShowName() : std::wstring();
    wchar_t text[256] = L"开启：";
    // The prefix fills the first three characters; the description overwrites its terminator and
    // gets the remaining 253 of 256.
    entry->getDescribe(*watcher, text + 3, 253);
    Logs::getInstance().addLogText(logType, source, text);
    if (account) account->postEvent(kMsgLogRecord);

    // Fires the entry from a pool task: never here, under the watcher lock it takes.
    auto fireLater = [&](bool isStopProfit) {
        // The captured shared pointers keep watcher and entry alive until the task has run.
        VXThreadPool::getInstance().add(
            [watcher, entry, isStopProfit] { watcher->onTriggered(entry, 0, isStopProfit); });
    };
    const StopProfitLoss::Settings& s = watcher->settings;
    if (isValidSPLPrice(entry->profit.price) && entry->profit.triggerID == 0) {
        if (auto trigger = watcher->newProfitTrigger(s.profitPriceType, entry)) {
            const auto [id, holds] = QuoteTriggers::getInstance().addTrigger(trigger);
            // Id 0 with `holds` means the condition is already met and nothing was registered. The
            // line keeps id 0, which matches the 0 handed to onTriggered. Returning here leaves
            // the stop-loss unarmed, so both lines cannot fire for the same volume.
            if (id == 0 && holds) {
                fireLater(true);
                return;
            }
            entry->profit.setTriggerID(id);
        }
    }
    if (isValidSPLPrice(entry->loss.price) && entry->loss.triggerID == 0) {
        if (auto trigger = watcher->newLossTrigger(s.lossPriceType, entry)) {
            const auto [id, holds] = QuoteTriggers::getInstance().addTrigger(trigger);
            // The stop-profit may already be armed at this point; onTriggeredUnsafe withdraws it
            // as the sibling when the task runs.
            if (id == 0 && holds) {
                fireLater(false);
                return;
            }
            entry->loss.setTriggerID(id);
        }
    }
}

void StopProfitLossInfo::onTriggeredUnsafe(int32_t id, bool isStopProfit, const StopProfitLoss& watcher) {
    if (state != kArmed) VX_ASSERT_FAIL();
    SPLInfoBase& fired = isStopProfit ? static_cast<SPLInfoBase&>(profit) : loss;
    SPLInfoBase& sibling = isStopProfit ? static_cast<SPLInfoBase&>(loss) : profit;
    // The id must be the one the line holds now, which tells a current trigger from one of an
    // earlier arming; 0 matches a line that held at arming.
    if (fired.triggerID != id) VX_ASSERT_FAIL();
    // The registry removes the fired trigger itself.
    fired.triggerID = 0;
    withdraw(sibling);
    state = kTriggered;
    // Formatted from a copy of the lines as they stand, once the close has
    // left when the caller holds its records.
    Logs::getInstance().later([fired = StopProfitLossInfo(*this), owner = watcher.shared_from_this()] {
        logFor(*owner, kLogStopProfitLossFired, fired.recordText(*owner));
    });
}

void StopProfitLossInfo::withdrawUnsafe() {
    withdraw(profit);
    withdraw(loss);
}

// Needs the watcher's lock. Withdrawing first clears both ids, which startUnsafe requires before
// it registers the lines again.
void StopProfitLossInfo::stopUnsafe(const StopProfitLoss& watcher, int32_t logType) {
    withdrawUnsafe();
    // The moved price stays; the trail counts again from the next start.
    loss.floatApplied = 0;
    state = kClosed;
    logFor(watcher, logType, L"关闭止损止盈：" + recordText(watcher));
}
