// A ready account's day of reports on its library thread: for each order an
// accepting and an all-traded report and two fills of one lot, through the
// account's callbacks (order log, books, order lists, the first-report move
// from the requesting to the ordering table, the final order and its root,
// the trade route), with 500 yesterday details booked. Beside it the same
// reports booked into the position suit alone, without lists or routing.
//
// A reader thread meanwhile reads the order lists and the positions as the
// order grids do: its longest single read ("reader_max_us", which includes
// being descheduled on a busy machine), the reads over 1 ms, and its longest
// wait for the order lists' lock alone ("list_lock_wait_max_us").
// The money and position queries the reports ask for are counted, not sent:
// the account has no library instance here.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 8):
// 500, 5,000 and 50,000 orders routed in 26.8 ms, 319 ms and 4.71 s (13, 16
// and 24 µs a report, four an order), booked only in 3.1 ms, 37.7 ms and
// 736 ms: the lists and routing make it 8.5×, 8.5× and 6.4× the booking. The
// reader's longest read 0.31, 0.81 and 6.2 ms, reads over 1 ms 0, 0 and 117
// of 3.9 million, its longest wait for the lists' lock 0.13, 0.14 and 3.2 ms.
//
// The order grids' key lists were vectors kept newest first, so each new
// order's row went in at the front and moved the whole day's rows: routing
// grew as the square of the day's orders (an earlier run: 21.5 ms, 288 ms and
// 5.17 s for 500, 5,000 and 50,000 orders, 13× then 18× per 10×). They are
// deques now. Release figures after it, 17 Dec 2026 (clang 14 -O2, no
// sanitizers; one run, 3 iterations each), on the same 8-core machine at load
// average 32 to 59 (other builds), per iteration, wall / main thread's CPU:
//   routed  500: 76.9 / 39.5 ms, 5,000: 462 / 219 ms, 50,000: 7.11 / 3.46 s,
//           200,000: 34.9 / 16.5 s;
//   booked  500: 4.45 / 4.45 ms, 5,000: 72.7 / 61.0 ms, 50,000: 1.11 / 0.98 s,
//           200,000: 6.44 / 5.53 s.
// The main thread's CPU per 10× of orders: routed 5.5× and 15.8×, then 4.75×
// for the last 4× (a 10× of 11.7× at that slope); booked alone 13.7× and
// 16.1×, then 5.6× for 4×. So the 11× aim is missed from 5,000 to 50,000, but
// the routing grows as the booking under it does: routed over booked stays
// 3.6×, 3.5× and 3.0× of the CPU, and a perf profile of 5,000 and of 50,000
// orders shows the same shares (the booking's LocalPositionSuit::onTraded
// 20-22 %, the order log 5-6 %, the key lists 1-1.5 %): no step scans the
// day's orders any more. What grows is the cost of each booking step, all
// of them ordered trees and sorted vectors searched by halves: their nodes
// spread over more memory than the caches hold, and glibc's malloc, 13-20 %
// of the samples, walks fuller free lists after each iteration's day is let
// go (both likely, from the profile's shape; neither measured on its own).
//
// Each case now runs one day, and its figures are read one size to a process
// (--benchmark_filter=BM_ReportsRoutedWhileReading/50000/ and so on): a day
// let go by the case before leaves the allocator's lists holding the freed
// records, which no trading day's process has, and a perf profile of three
// days in one process puts glibc's _int_malloc at 17 % of 5,000 orders and
// 29 % of 50,000. One day in its own process, the booking's profile at
// 200,000 orders: _int_malloc 35 % (the records, the detail and the index
// node of each fill), the detail index's tree 5.6 %, the detail lists'
// searches 7 %, the statistic's key sets 4.2 %. The statistic now counts a
// report of an entry's newest order without a search and a fill's detail
// takes one walk of the index instead of two. Release (clang 14 -O2, no
// sanitizers), 17 Dec 2026, at load average 26 to 45 (other builds), two
// runs, main thread's CPU of one day:
//   routed  500: 56 / 60 ms, 5,000: 454 / 421 ms, 50,000: 3.86 / 4.10 s,
//           200,000: 17.3 / 23.1 s;
//   booked  500: 29 / 26 ms, 5,000: 183 / 298 ms, 50,000: 2.53 / 3.15 s,
//           200,000: 12.7 s.
// Routed, per 10× of orders: 8.1× and 7.1× from 500 (whose figure is mostly
// the first touches of fresh heap), 8.5× and 9.7× from 5,000 to 50,000: the
// 11× aim holds there. From 50,000 to 200,000 (4×): 4.5× and 5.6×, at that
// slope 12× and 17× per 10×; the spread of the two runs is as large as the
// miss, on a machine this loaded. What grows is the allocator's share (the
// records are never freed in a day; likely the free lists filling with the
// buffers the growing lists leave, not measured) and the searches of trees
// and sorted lists whose nodes outgrow the caches; no step scans the day.
//
// BM_DayStoreSavedAndLoaded, the day's store at a restart, same build and
// load, one day a process:
//            save         load (rows to roots, catch-up)   file
//   5,000    118-151 ms   122-211 ms                        2.4 MB
//   50,000   519-605 ms   858-870 ms (2.47 s once, load 40) 23 MB
//   200,000  2.39-3.47 s  1.89-2.61 s                       92 MB
// The save was written in the pending set's order (the roots' addresses),
// each row landing on a page of the key indexes at random: 200,000 took
// 8.35 s, 16× the 50,000 figure for 4× the rows. Written in id order, the
// save grows as the rows do. The process's peak resident memory at 200,000:
// 894 MB (the day's records, trees and lists, twice over across the kill).
//
// Timed in slices of a tenth of the day (a local probe, not kept), the main
// thread's CPU per order stays flat across a 200,000-order day (64 to 103 µs
// an order in each slice, the first no cheaper than the last): no step
// grows with the orders already booked in it. The perf profile of the timed
// loop alone, per order at 5,000 / 50,000 / 200,000 orders, showed what did
// grow: the detail index's ordered tree 1.1 / 3.0 / 4.2 µs, the fills' id
// search 0.4 / 1.2 / 0.8 µs, each a search by halves whose nodes lie all over
// the day's memory. The detail index is hashed now, and the fills' id and
// time lists, the order records' key list and the order grids' key lists
// take a new entry at their newest end without a search (it lands there in
// order; an entry out of order still takes the search): in the same profile
// the index's and the id search's shares are gone (0 and 0.06 µs). glibc's
// _int_malloc stays at 19-32 µs an order at every size (in a sampled stack,
// the first touch of the top chunk's fresh memory for a record, a detail,
// a log buffer), the largest share and not growing. Release (clang 14 -O2),
// 17 Dec 2026, main thread's CPU, one size a process:
//   before, load 8-12:  routed 500: 42.5 ms, 5,000: 412 ms, 50,000: 3.12 s,
//                       200,000: 20.5 s (16.5 and 17.3 s in two more runs);
//                       booked 5,000: 127 ms, 50,000: 1.35 s
//   after, load 11-25:  routed 500: 31.5 ms, 5,000: 214 ms, 50,000: 2.53 s,
//                       200,000: 13.8 s; booked 500: 18.7 ms, 5,000: 122 ms,
//                       50,000: 1.13 s, 200,000: 5.84 s;
//                       a second routed run, load 11-22: 5,000: 323 ms,
//                       50,000: 3.39 s, 200,000: 14.5 s.
// Routed per 10×: 6.8× then 11.8× (5,000 to 50,000), then 5.45× for the last
// 4× (about 17× per 10× at that slope); the second run 10.5×, then 4.26× for
// 4× (11.1× per 10×); booked 9.2×, then 5.2× for 4×. So the 11× aim holds in
// one run and is missed above 50,000 in the other, though no step of a
// report walks the day: what remains is the first touch of fresh memory and
// the searches of the position books' sorted lists (PosKey::compare 0.7 /
// 3.5 / 3.2 µs), under a machine load whose spread between runs (16.5 to
// 20.5 s before, 13.8 to 14.5 s after) is as large as the miss.
// Rerun, 17 Dec 2026, Release (gcc 12 -O3), load average 33 to 39 (other
// helpers' builds), one size a process, three runs, the main thread's CPU:
//   500: 42.3, 48.8, 42.0 ms; 5,000: 455, 289, 335 ms; 50,000: 4.70, 3.61,
//   3.17 s; 200,000: 23.5, 17.3, 18.0 s.
// Per 10× from 5,000: 10.3×, 12.5× and 9.5× (the aim of 11× missed in one
// run of three); from 50,000 to 200,000 (4×) 5.0×, 4.8× and 5.7×. A perf
// profile of the main thread at 50,000 (dwarf call graphs, 1,886 samples
// of the process's run, the untimed set-up included): glibc's _int_malloc
// 26 % (the detail made by each opening fill, the fill's record, the user
// log's records and the order log's buffers, the set-up's roots), the
// kernel's system-call paths 19 % and futex waits 8 % (the positions' lock
// released after each fill, 175 samples in its unlock, and the order
// lists' lock: the reader thread holds both shared between the reports),
// PosKey::compare 3.6 % (the detail lists' searches). None of these walks
// the day; what grows with the day is the allocator's and the searches'
// cache misses, under a load whose run-to-run spread is larger than the miss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/ScratchDir.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kInstruments = 500;
constexpr int32_t kDay = 20240612;

using vxbench::put;

std::string codeOf(int i) { return "r" + std::to_string(10000 + i); }

// The account with its queries counted instead of queued.
class BenchAccount : public Account {
public:
    using Account::Account;
    void queryMoney() override { ++moneyQueries; }
    void queryPositions() override { ++positionQueries; }
    int moneyQueries = 0;
    int positionQueries = 0;
};

struct World {
    World() {
        vxbench::setUpTradeWorld("orderrouting");
        for (int i = 0; i < kInstruments; ++i) vxbench::addInstrument(codeOf(i));
        CodeInfos::getInstance().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
    }
};

void world() { static World* w = new World; (void)w; }

// Generated from 500 details of yesterday, one per instrument.
std::shared_ptr<BenchAccount> makeAccount() {
    auto account = std::make_shared<BenchAccount>(AccountMgr::newAccID(), "u1", L"", "pw");
    AccountMgr::getInstance().addAcc(account, nullptr);
    std::vector<CTP_677::CThostFtdcInvestorPositionDetailField> details;
    for (int i = 0; i < kInstruments; ++i) details.push_back(vxbench::yesterdayDetail(codeOf(i), i + 1, 2990));
    vxbench::generateFrom(account->positionSuit(), details);
    return account;
}

// The request id of order n, the order key the broker gives it.
int32_t requestOf(int n) { return 1000000 + n; }
int32_t seqOf(int n) { return n + 1; }

CTP_677::CThostFtdcOrderField report(int n, bool allTraded) {
    CTP_677::CThostFtdcOrderField o = vxbench::dayOrder(codeOf(n % kInstruments), seqOf(n), 3005, allTraded);
    // Ten orders a second from the open.
    const int second = 9 * 3600 + n / 10 % (6 * 3600);
    put(o.InsertTime, fmt::format("{:02}:{:02}:{:02}", second / 3600, second / 60 % 60, second % 60));
    put(o.OrderSysID, std::to_string(n + 1));
    o.RequestID = requestOf(n);
    o.FrontID = 1;
    o.SessionID = 100;
    return o;
}

CTP_677::CThostFtdcTradeField fill(int n, int part) {
    return vxbench::dayFill(std::to_string(10000000 + n * 2 + part), codeOf(n % kInstruments), false, 3005, seqOf(n));
}

// Roots of 2 lots with their final orders built; each is filed under its
// request id when it is sent, just before its reports.
std::vector<std::shared_ptr<AccSmartOrder>> builtOrders(const std::shared_ptr<BenchAccount>& account, int orders) {
    std::vector<std::shared_ptr<AccSmartOrder>> roots;
    roots.reserve(orders);
    for (int n = 0; n < orders; ++n) {
        InsertOrderInfoEx r;
        r.code = CodeInfos::getInstance().getTradeCodeKey(codeOf(n % kInstruments));
        r.target = SelAccGroup(account);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3005;
        r.volume = 2;
        r.priceType = PriceType::Limit;
        auto root = std::make_shared<AccSmartOrder>(r, kLogUserThreeKeyOrder);
        {
            std::unique_lock lock(root->rootLock());
            root->genOrder_rw();
        }
        auto final = std::static_pointer_cast<FinalOrderBase>(root->getChild());
        final->setRequestID(requestOf(n));
        final->setSession(1, 100);
        account->addOrder({root, static_cast<RootSmartOrderBase*>(root.get())});
        roots.push_back(root);
    }
    return roots;
}

// Reads as the order grid and the position grid do, timing each read.
class Reader {
public:
    explicit Reader(AccountBase& account) : m_account(account), m_thread([this] { run(); }) {}
    ~Reader() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double longestMicros() const { return m_longest.count() / 1000.0; }
    // The longest wait for the order lists' lock alone (0 when never contended).
    double longestLockWaitMicros() const { return m_longestWait.count() / 1000.0; }
    long reads() const { return m_reads; }
    long readsOverMs() const { return m_overMs; }

private:
    void run() {
        int64_t sink = 0;
        while (!m_stop) {
            for (int type : {0, 6}) {
                const auto start = std::chrono::steady_clock::now();
                const AccountBase::OrderKeysView view = m_account.getOrderKeys(type);
                if (view.lock && view.list) {
                    std::shared_lock lock(*view.lock, std::try_to_lock);
                    if (!lock.owns_lock()) {
                        const auto waitStart = std::chrono::steady_clock::now();
                        lock.lock();
                        m_longestWait = std::max(m_longestWait, std::chrono::steady_clock::now() - waitStart);
                    }
                    // The rows one screen shows.
                    const size_t n = std::min<size_t>(view.list->size(), 40);
                    for (size_t i = 0; i < n; ++i) sink += (*view.list)[i].id;
                }
                note(start);
            }
            const auto start = std::chrono::steady_clock::now();
            const size_t count = m_account.getPosInfoCount(0);
            for (size_t i = 0; i < std::min<size_t>(count, 40); ++i)
                if (auto pos = m_account.getPosInfoByIndex(0, i)) sink += pos->getVolume();
            note(start);
            ++m_reads;
        }
        benchmark::DoNotOptimize(sink);
    }
    void note(std::chrono::steady_clock::time_point start) {
        const auto took = std::chrono::steady_clock::now() - start;
        m_longest = std::max(m_longest, took);
        m_overMs += took > std::chrono::milliseconds(1);
    }

    AccountBase& m_account;
    std::atomic<bool> m_stop{false};
    std::chrono::steady_clock::duration m_longest{0};
    std::chrono::steady_clock::duration m_longestWait{0};
    long m_reads = 0;
    long m_overMs = 0;
    std::thread m_thread;
};

void release(std::vector<std::shared_ptr<AccSmartOrder>>& roots, const std::shared_ptr<BenchAccount>& account) {
    account->clearOrders();
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        if (!r->isReleased()) r->release();
    }
    roots.clear();
    LastOrderInfos::getInstance().clear();
    CompanyMsgCenter::getInstance().takePending();
}

// Arg: orders; each brings two reports and two fills.
void BM_ReportsRoutedWhileReading(benchmark::State& state) {
    world();
    const int orders = static_cast<int>(state.range(0));
    double longest = 0, longestWait = 0;
    long reads = 0, overMs = 0;
    int money = 0, positions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto account = makeAccount();
        auto roots = builtOrders(account, orders);
        CompanyMsgCenter::getInstance().takePending();
        Reader reader(*account);
        state.ResumeTiming();
        for (int n = 0; n < orders; ++n) {
            // Sent: the first report finds it in the requesting table.
            account->addFinalRequesting(std::static_pointer_cast<FinalOrderBase>(roots[n]->getChild()));
            auto accepted = report(n, false);
            account->OnRtnOrder(&accepted);
            for (int part = 0; part < 2; ++part) {
                auto t = fill(n, part);
                account->OnRtnTrade(&t);
            }
            auto done = report(n, true);
            account->OnRtnOrder(&done);
        }
        state.PauseTiming();
        reader.stop();
        longest = std::max(longest, reader.longestMicros());
        reads += reader.reads();
        overMs += reader.readsOverMs();
        longestWait = std::max(longestWait, reader.longestLockWaitMicros());
        money = account->moneyQueries;
        positions = account->positionQueries;
        if (account->orderingCount() != static_cast<size_t>(orders) || account->requestingCount() != 0)
            state.SkipWithError("a first report did not move its final order");
        release(roots, account);
        AccountMgr::getInstance().clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * orders * 4);
    state.counters["reports"] = orders * 2;
    state.counters["trades"] = orders * 2;
    state.counters["reader_max_us"] = longest;
    state.counters["reader_reads"] = static_cast<double>(reads);
    state.counters["reader_over_1ms"] = static_cast<double>(overMs);
    state.counters["list_lock_wait_max_us"] = longestWait;
    state.counters["money_queries"] = money;
    state.counters["position_queries"] = positions;
}
BENCHMARK(BM_ReportsRoutedWhileReading)->Arg(500)->Arg(5000)->Arg(50000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One trading day's store at the next start: the day's roots, each traded in
// full, are written by one save of "local.db" ("save_ms"); after a kill the
// broker's answers are booked and replayed, then a fresh store on the same
// file hands each row back to the account and one catch-up routes the booked
// reports and fills into the restored trees ("load_ms"). The time shown is
// the two together; "file_mb" the size of the file.
void BM_DayStoreSavedAndLoaded(benchmark::State& state) {
    world();
    const int orders = static_cast<int>(state.range(0));
    double saveMs = 0, loadMs = 0, fileMb = 0;
    const auto routeDay = [&](BenchAccount& account, bool answers) {
        for (int n = 0; n < orders; ++n) {
            if (!answers) {
                auto accepted = report(n, false);
                account.OnRtnOrder(&accepted);
            }
            for (int part = 0; part < 2; ++part) {
                auto t = fill(n, part);
                account.OnRtnTrade(&t);
            }
            auto done = report(n, true);
            account.OnRtnOrder(&done);
        }
    };
    for (auto _ : state) {
        const std::filesystem::path folder = vxbench::scratchDir() / "daystore";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto account = makeAccount();
        auto roots = builtOrders(account, orders);
        for (auto& r : roots) account->addFinalRequesting(std::static_pointer_cast<FinalOrderBase>(r->getChild()));
        routeDay(*account, false);
        // The whole day waits for one save: with the store attached while the
        // day runs, its early writes would take most roots before.
        auto store = std::make_unique<LocalData>(to_wide(folder.string()));
        AccountMgr::getInstance().attachStore(store.get());
        for (auto& r : roots) store->addOrderRef(r);
        const auto saveStart = std::chrono::steady_clock::now();
        store->saveAll();
        const auto saveEnd = std::chrono::steady_clock::now();
        // The kill: the trees are lost without a word to the store.
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        fileMb = static_cast<double>(std::filesystem::file_size(folder / LocalData::kFileName)) / 1e6;
        release(roots, account);
        account->positionSuit().clear();
        CompanyMsgCenter::getInstance().takePending();
        // The restart: the answers booked, then the positions generated and
        // the booked records replayed, as at a login.
        routeDay(*account, true);
        {
            std::vector<CTP_677::CThostFtdcInvestorPositionDetailField> details;
            for (int i = 0; i < kInstruments; ++i)
                details.push_back(vxbench::yesterdayDetail(codeOf(i), i + 1, 2990));
            vxbench::generateFrom(account->positionSuit(), details);
        }
        const auto loadStart = std::chrono::steady_clock::now();
        store = std::make_unique<LocalData>(to_wide(folder.string()));
        AccountMgr::getInstance().attachStore(store.get());
        store->loadOrders();
        const auto loadEnd = std::chrono::steady_clock::now();
        if (account->plainOrderCount() != static_cast<size_t>(orders) ||
            account->orderingCount() != static_cast<size_t>(orders))
            state.SkipWithError("a root did not come back or was not keyed to its order");
        saveMs = std::chrono::duration<double, std::milli>(saveEnd - saveStart).count();
        loadMs = std::chrono::duration<double, std::milli>(loadEnd - loadStart).count();
        state.SetIterationTime(std::chrono::duration<double>(saveEnd - saveStart + loadEnd - loadStart).count());
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        for (const auto& root : account->copyPlainOrders()) {
            std::unique_lock lock(root->rootLock());
            if (!root->getOrder()->isReleased()) root->getOrder()->release();
        }
        account->clearOrders();
        LastOrderInfos::getInstance().clear();
        CompanyMsgCenter::getInstance().takePending();
        AccountMgr::getInstance().clear();
    }
    state.counters["save_ms"] = saveMs;
    state.counters["load_ms"] = loadMs;
    state.counters["file_mb"] = fileMb;
}
BENCHMARK(BM_DayStoreSavedAndLoaded)->Arg(5000)->Arg(50000)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The comparison: the same reports and fills booked into the suit alone.
void BM_ReportsBookedOnly(benchmark::State& state) {
    world();
    const int orders = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto account = makeAccount();
        LocalPositionSuit& suit = account->positionSuit();
        state.ResumeTiming();
        for (int n = 0; n < orders; ++n) {
            benchmark::DoNotOptimize(suit.onRtnOrder(report(n, false)));
            for (int part = 0; part < 2; ++part) benchmark::DoNotOptimize(suit.onTraded(fill(n, part)));
            benchmark::DoNotOptimize(suit.onRtnOrder(report(n, true)));
        }
        state.PauseTiming();
        CompanyMsgCenter::getInstance().takePending();
        AccountMgr::getInstance().clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * orders * 4);
}
BENCHMARK(BM_ReportsBookedOnly)->Arg(500)->Arg(5000)->Arg(50000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
