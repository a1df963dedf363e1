#pragma once
// The safety schedule's stop watchers: the market of rb2410 moves through the
// quote service, so that the lines of the roots with stop parameters trail
// and fire, while the user stops, starts, edits and clears the watchers, and
// now and then the process dies with only what the store wrote by itself
// (the periodic save is an hour away). What must hold, after every step:
//   1. every lot a root with stop parameters opened is watched, was closed
//      by its watcher or was cleared by the user: each entry sends at most
//      one close and none is lost;
//   2. no close of a watcher that the user stopped and nobody started since;
//   3. the closes of a side never exceed the lots that side opened;
//   4. at a kill, the store holds every listed watcher with each entry's
//      volume and a stop no looser than the one in memory, and nothing
//      else; the restart reads them back and arms every entry.
// The watchers' closes are no roots of the schedule; the schedule leaves
// their orders and trades to these checks.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimBroker.h"

namespace vxtest {

class WatcherSteps {
public:
    using Pick = std::function<int(int, int)>;
    // Makes a snapshot what the trade module prices orders from.
    using SetQuote = std::function<void(const QuoteDataPtr&)>;

    WatcherSteps(AccountBase& account, simctp::SimTradeFront& front, Pick pick, SetQuote setQuote)
        : m_account(account), m_front(front), m_pick(std::move(pick)), m_setQuote(std::move(setQuote)) {
        // Only the early saves write while the schedule runs (the fixture
        // restores the timings).
        TimingProfile::getInstance().localDataSavePeriod = ms(3600000);
        m_store = std::make_unique<LocalData>(to_wideFromUtf8(m_folder.str()));
        AccountMgr::getInstance().attachStore(m_store.get());
    }
    ~WatcherSteps() {
        // What the run did, beside the seed it prints: a run whose lines never fired proved little.
        std::cout << fmt::format("stop watchers closed {} lots, the user cleared {}, {} restarts brought back {} "
                                 "listed watchers",
                                 closedVolume(THOST_FTDC_D_Buy) + closedVolume(THOST_FTDC_D_Sell), m_cleared,
                                 m_listedRestarts, m_restoredWatchers)
                  << std::endl;
        // Armed lines would keep the watchers alive into the next run; the
        // closes they sent are filed by the account alone.
        m_account.stopProfitLosses().clearAll(kLogUserStopProfitLoss);
        m_account.clearOrders();
        AccountMgr::getInstance().attachStore(nullptr);
    }
    WatcherSteps(const WatcherSteps&) = delete;
    WatcherSteps& operator=(const WatcherSteps&) = delete;

    static constexpr int kKinds = 5;
    // One step of kind 0 to kKinds - 1; the market moves twice as often as the rest comes.
    std::string step(int kind) {
        switch (kind) {
        case 0:
        case 1: return moveMarket();
        case 2: return stopOrStart();
        case 3: return editOrClear();
        default: return kill();
        }
    }

    // A drawn kill finds watchers listed too seldom for a short run to see a
    // restart bring one back: the first time the account has watchers listed
    // after a step, the process dies and restarts. Empty when it did not; it
    // draws nothing, so the run goes on as drawn.
    std::string restartOnceListed() {
        if (m_listedRestarts != 0 || m_account.stopProfitLosses().getSPLs().empty()) return {};
        return kill();
    }

    // Whether a trade at the broker is a watcher's close (rb2410 is only
    // opened by the schedule's roots).
    static bool isWatcherClose(const std::string& instrument, char offset) {
        return instrument == "rb2410" && offset != THOST_FTDC_OF_Open;
    }

    // `opened`: the lots the roots with stop parameters traded. Waits, bounded,
    // for the closes and the entries to settle.
    std::string check(uint32_t opened) {
        if (!m_broken.empty()) return m_broken;
        uint32_t watched = 0, closed = 0;
        const bool settled = eventually(
            [&] {
                watched = watchedVolume();
                closed = closedVolume(THOST_FTDC_D_Buy) + closedVolume(THOST_FTDC_D_Sell);
                return watched + closed + m_cleared == opened;
            },
            ms(5000));
        if (!settled)
            return fmt::format("{} lots opened with stops, {} watched, {} closed by watchers, {} cleared", opened,
                               watched, closed, m_cleared);
        for (const char side : {THOST_FTDC_D_Buy, THOST_FTDC_D_Sell}) {
            const char closing = side == THOST_FTDC_D_Buy ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
            if (closedVolume(closing) > openedVolume(side))
                return fmt::format("watchers closed more lots of side {} than it opened", side);
        }
        for (auto it = m_stopped.begin(); it != m_stopped.end();) {
            const StopProfitLossRef listed = m_account.stopProfitLosses().getSPL(it->first);
            // Started again (by the user, or a fill armed it): the mark ends.
            if (listed != it->second.spl || listed->isRunning()) {
                it = m_stopped.erase(it);
                continue;
            }
            const uint32_t now = closedVolume(closingSide(it->first));
            if (!it->second.baseline) it->second.baseline = now;
            if (now != *it->second.baseline) return fmt::format("a stopped watcher of {} closed", keyText(it->first));
            ++it;
        }
        return {};
    }

private:
    struct Stopped {
        StopProfitLossRef spl;
        // Closes of its side when the schedule was first quiet after the
        // stop: a line that fired before the stop returned may still send.
        std::optional<uint32_t> baseline;
    };

    int pick(int low, int high) { return m_pick(low, high); }
    static CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    static PosKey side(bool isLong) {
        return PosKey(rb(), isLong ? DirectionType::Buy : DirectionType::Sell, HedgeType::Speculation);
    }
    static char closingSide(const PosKey& key) {
        return key.direction == DirectionType::Buy ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
    }
    static std::string keyText(const PosKey& key) { return key.direction == DirectionType::Buy ? "long" : "short"; }

    // Lots of the watchers' closes in one direction, as sent to the broker.
    uint32_t closedVolume(char direction) const {
        uint32_t lots = 0;
        for (const auto& o : m_front.broker().orders())
            if (std::string(o.InvestorID) == "u1" && o.Direction == direction &&
                isWatcherClose(o.InstrumentID, o.CombOffsetFlag[0]))
                lots += static_cast<uint32_t>(o.VolumeTotalOriginal);
        return lots;
    }
    uint32_t openedVolume(char direction) const {
        uint32_t lots = 0;
        for (const auto& t : m_front.broker().trades())
            if (std::string(t.InvestorID) == "u1" && std::string(t.InstrumentID) == "rb2410" &&
                t.Direction == direction && t.OffsetFlag == THOST_FTDC_OF_Open)
                lots += static_cast<uint32_t>(t.Volume);
        return lots;
    }
    uint32_t watchedVolume() const {
        uint32_t lots = 0;
        for (const auto& spl : m_account.stopProfitLosses().getSPLs()) {
            const auto entries = spl->getEntries();
            std::shared_lock lock(spl->lock());
            for (const auto& entry : entries) lots += entry->volume;
        }
        return lots;
    }
    StopProfitLossRef anyWatcher() {
        const std::vector<StopProfitLossRef> all = m_account.stopProfitLosses().getSPLs();
        if (all.empty()) return nullptr;
        return all[static_cast<size_t>(pick(0, static_cast<int>(all.size()) - 1))];
    }

    // The quote service keeps the last volume across runs of one process.
    static int64_t nextVolume() {
        static std::atomic<int64_t> volume{5000000};
        return ++volume;
    }
    // Snapshots of rb2410 with new volume, the last price wandering up to 40
    // ticks from 3500 around the lines of 1 to 30 ticks the roots set; now
    // and then one side of the book is empty, as at a limit move.
    std::string moveMarket() {
        const int count = pick(1, 6);
        std::string prices;
        for (int i = 0; i < count; ++i) {
            m_last = std::clamp(m_last + pick(-12, 12), 3460, 3540);
            const int empty = pick(0, 9);
            auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
            q->codeKey = rb();
            q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
            q->volume = static_cast<double>(nextVolume());
            q->lastPrice = m_last;
            q->upperLimitPrice = 3800;
            q->lowerLimitPrice = 3200;
            q->askBid[0] = {empty == 0 ? 0 : 5, empty == 1 ? 0 : 5, empty == 0 ? INVALID_VALUE : m_last - 1.0,
                            empty == 1 ? INVALID_VALUE : m_last + 1.0};
            m_setQuote(q);
            VXQuotation::getInstance().onPushedQuote(q);
            prices += fmt::format("{}{}", i ? " " : "", m_last);
        }
        return "market " + prices;
    }

    // The user stops a running watcher or starts a stopped one.
    std::string stopOrStart() {
        const StopProfitLossRef spl = anyWatcher();
        if (!spl) return "stop of no watcher";
        const PosKey key = side(spl->direction == DirectionType::Buy);
        if (spl->isRunning()) {
            spl->stop(kLogUserStopProfitLossModify);
            m_stopped[key] = {spl, std::nullopt};
            return "stop watcher " + keyText(key);
        }
        m_stopped.erase(key);
        spl->start(kLogUserStopProfitLossModify);
        return "start watcher " + keyText(key);
    }

    // The user takes a watcher out for editing and hands back a copy, or
    // drops it: its lots are no longer protected.
    std::string editOrClear() {
        const StopProfitLossRef spl = anyWatcher();
        if (!spl) return "edit of no watcher";
        const PosKey key = side(spl->direction == DirectionType::Buy);
        const StopProfitLossRef out = m_account.stopProfitLosses().modifySPL(key);
        if (!out) return "edit of a watcher that just left";
        m_stopped.erase(key);
        if (pick(0, 1) == 0) {
            m_account.stopProfitLosses().addSPL(std::make_shared<StopProfitLoss>(*out));
            return "edit watcher " + keyText(key);
        }
        {
            std::shared_lock lock(out->lock());
            m_cleared += out->getVolumeUnsafe();
        }
        // The dialog hands the watcher back emptied, and its row goes: taken
        // out and never handed back, the store would keep it for a restart.
        m_account.stopProfitLosses().addSPL(
            std::make_shared<StopProfitLoss>(AccKey(static_cast<int32_t>(m_account.getID())), key));
        return "clear watcher " + keyText(key);
    }

    // The process dies now: what a restart reads back from the store,
    // written by the early saves alone, must protect every listed entry.
    // Then the restart itself: the watchers die with the process (taken out
    // in memory only, the store untouched), the stored rows come back
    // unstarted, the fit at the end of the start-up queries and the user's
    // "run" at start-up arm them again.
    std::string kill() {
        std::vector<StopProfitLossRef> stored;
        std::string why = storeDiffers(m_account.stopProfitLosses().getSPLs(), stored);
        if (!why.empty()) {
            m_broken = "after a kill " + why;
            return "kill";
        }
        std::vector<StopProfitLossRef> dead;
        for (const StopProfitLossRef& live : m_account.stopProfitLosses().getSPLs())
            if (StopProfitLossRef out = m_account.stopProfitLosses().modifySPL(side(live->direction == DirectionType::Buy)))
                dead.push_back(out);
        // A line that fired before its watcher stopped changed the entries again.
        why = storeDiffers(dead, stored);
        if (!why.empty()) {
            m_broken = "after a kill " + why;
            return "kill";
        }
        if (!dead.empty()) {
            ++m_listedRestarts;
            m_restoredWatchers += dead.size();
        }
        AccStopProfitLosses& list = m_account.stopProfitLosses();
        const size_t taken = list.loadStored(stored);
        list.shrinkAll();
        list.startAll();
        m_stopped.clear();
        if (!eventually([&] { return (why = unarmed()).empty(); }, ms(5000))) m_broken = "after a restart " + why;
        return fmt::format("kill and restart with {} of {} watchers stored", taken, stored.size());
    }

    // Why the store does not hold `live` (every watcher with each entry's
    // volume and a stop no looser, and nothing else); empty once it does,
    // with the rows read back in `stored`.
    std::string storeDiffers(const std::vector<StopProfitLossRef>& live, std::vector<StopProfitLossRef>& stored) {
        struct Line {
            uint32_t volume;
            double loss;
        };
        const auto linesOf = [](const StopProfitLoss& spl) {
            std::vector<Line> out;
            const auto entries = spl.getEntries();
            std::shared_lock lock(spl.lock());
            for (const auto& e : entries) out.push_back({e->volume, e->loss.price});
            std::sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.volume < b.volume; });
            return out;
        };
        std::string why;
        eventually(
            [&] {
                why.clear();
                LocalData restart(to_wideFromUtf8(m_folder.str()));
                const AccKey acc(static_cast<int32_t>(m_account.getID()));
                stored = restart.loadSPLs(
                    acc.getAccountID(), [&](const JDoc& doc) { return StopProfitLoss::fromStored(acc, doc.root()); });
                stored.erase(std::remove(stored.begin(), stored.end(), nullptr), stored.end());
                if (stored.size() != live.size()) {
                    why = fmt::format("the store holds {} watchers for {} listed", stored.size(), live.size());
                    return false;
                }
                for (const auto& w : live) {
                    const auto same = std::find_if(stored.begin(), stored.end(), [&](const StopProfitLossRef& s) {
                        return s->direction == w->direction && s->code == w->code;
                    });
                    const std::string key = keyText(side(w->direction == DirectionType::Buy));
                    if (same == stored.end()) {
                        why = "the " + key + " watcher is not in the store";
                        return false;
                    }
                    const std::vector<Line> was = linesOf(*w), back = linesOf(**same);
                    if (was.size() != back.size()) {
                        why = fmt::format("the {} watcher comes back with {} of {} entries", key, back.size(),
                                          was.size());
                        return false;
                    }
                    const bool isLong = w->direction == DirectionType::Buy;
                    for (size_t i = 0; i < was.size(); ++i) {
                        const bool looser = isValidNumber(was[i].loss) &&
                                            (!isValidNumber(back[i].loss) ||
                                             (isLong ? back[i].loss < was[i].loss : back[i].loss > was[i].loss));
                        if (was[i].volume != back[i].volume || looser) {
                            why = fmt::format("the {} watcher comes back with {} lots stopped at {} for {} at {}", key,
                                              back[i].volume, back[i].loss, was[i].volume, was[i].loss);
                            return false;
                        }
                    }
                }
                return true;
            },
            ms(5000));
        return why;
    }

    // Why a listed watcher is not protecting its lots after the restart's
    // start: not running, or an entry's line without its trigger (a line
    // that held at arming fires from the pool and its entry leaves).
    std::string unarmed() const {
        for (const StopProfitLossRef& spl : m_account.stopProfitLosses().getSPLs()) {
            const std::string key = keyText(side(spl->direction == DirectionType::Buy));
            if (!spl->isRunning()) return "the " + key + " watcher is not running";
            const auto entries = spl->getEntries();
            std::shared_lock lock(spl->lock());
            for (const auto& e : entries) {
                const bool profitOff = isValidSPLPrice(e->profit.price) && e->profit.triggerID == 0;
                const bool lossOff = isValidSPLPrice(e->loss.price) && e->loss.triggerID == 0;
                if (e->state != StopProfitLossInfo::kArmed || profitOff || lossOff)
                    return fmt::format("an entry of {} lots of the {} watcher is not armed (state {})", e->volume,
                                       key, e->state);
            }
        }
        return {};
    }

    AccountBase& m_account;
    simctp::SimTradeFront& m_front;
    Pick m_pick;
    SetQuote m_setQuote;
    TempDir m_folder;
    std::unique_ptr<LocalData> m_store;
    int m_last = 3500;
    uint32_t m_cleared = 0;  // lots of the watchers the user dropped
    // Restarts that found watchers listed, and how many they brought back.
    uint32_t m_listedRestarts = 0;
    size_t m_restoredWatchers = 0;
    std::map<PosKey, Stopped> m_stopped;
    std::string m_broken;
};

}  // namespace vxtest
