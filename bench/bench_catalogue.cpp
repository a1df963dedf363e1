// The contract store and the key tables at their production sizes: a save of
// 20,000 live records, a restart that resolves 5,000 quote keys and 5,000
// trade keys from the store, and the key lookup every quote and trade thread
// makes. Raw SQLite on the same rows stands beside the store: once as the
// store used to read (no index, a statement prepared per lookup), once as it
// reads now (index, statement prepared once).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 20):
// the store's save of 20,000 205 ms, raw SQLite's 127 ms (1.6×), its quick
// check 7.7 ms; the restart's 10,000 keys one by one 362 ms, in a batch 118 ms
// (3.1× faster); a raw lookup without the index and prepared each time
// 1,253 µs, indexed and prepared once 17.8 µs (70×); a quote key 312 ns on one
// thread (670 ns of CPU each on 4), a trade key 600 ns (830 ns), a bare
// shared hash 91 ns (177 ns): on one thread the key tables cost 3.4× and
// 6.6× the bare hash.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Include/VXFunctions.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/ScratchDir.h"

namespace {

constexpr int kRecords = 20000;
constexpr int kResolved = 5000;  // of each side
constexpr int32_t kMarket = 2000;

std::string quoteCode(int i) { return fmt::format("q{:05d}", i); }
std::string tradeCode(int i) { return fmt::format("t{:05d}", i); }

const std::string& benchDir() {
    static const std::string dir = [] {
        return vxbench::scratchDir("catalogue").string();
    }();
    return dir;
}

bool useDataRoot() {
    static const bool ok = [] {
        setenv("LOCALAPPDATA", benchDir().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        return paths.chooseDataRoot() && paths.setDataRoot();
    }();
    return ok;
}

// 20,000 instruments as the live sources deliver them: both keys linked to one record.
void linkLiveRecords() {
    CodeInfos& infos = CodeInfos::getInstance();
    for (int i = 0; i < kRecords; ++i) {
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = infos.getTradeCodeKey(tradeCode(i));
        info->vxCodeKey = infos.getVXCodeKey(kMarket, quoteCode(i));
        info->productKey = infos.getTradeCodeKey("rb");
        info->setExchangeId("SHFE");
        info->setName(L"螺纹钢");
        info->setContractMultiple(10);
        info->setExpireDate(20251015);
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(info->tradeCodeKey, info);
        infos.linkCodeInfoUnsafe(info->vxCodeKey, info);
    }
}

// The store written once, for the restart benchmarks.
bool storeFilled() {
    static const bool ok = [] {
        if (!useDataRoot()) return false;
        linkLiveRecords();
        CodeInfos::getInstance().saveToDB();
        return true;
    }();
    return ok;
}

void BM_StoreSave20000(benchmark::State& state) {
    if (!useDataRoot()) return state.SkipWithError("no data folder");
    linkLiveRecords();
    for (auto _ : state) CodeInfos::getInstance().saveToDB();
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Fresh key tables over the written store: what a restart finds.
void forgetKeys(benchmark::State& state) {
    state.PauseTiming();
    CodeInfos::getInstance().clearCodes();
    state.ResumeTiming();
}

void BM_RestartResolveOneByOne(benchmark::State& state) {
    if (!storeFilled()) return state.SkipWithError("no store");
    CodeInfos& infos = CodeInfos::getInstance();
    int64_t found = 0;
    for (auto _ : state) {
        forgetKeys(state);
        for (int i = 0; i < kResolved; ++i) {
            found += infos.getVXCodeKey(kMarket, quoteCode(i * 4)).getCodeInfo() != nullptr;
            found += infos.getTradeCodeKey(tradeCode(i * 4 + 1)).getCodeInfo() != nullptr;
        }
    }
    if (found != state.iterations() * 2 * kResolved) state.SkipWithError("keys did not resolve");
    state.SetItemsProcessed(state.iterations() * 2 * kResolved);
}

void BM_RestartResolveBatch(benchmark::State& state) {
    if (!storeFilled()) return state.SkipWithError("no store");
    CodeInfos& infos = CodeInfos::getInstance();
    std::vector<CodeKey> keys;
    keys.reserve(2 * kResolved);
    for (auto _ : state) {
        forgetKeys(state);
        keys.clear();
        for (int i = 0; i < kResolved; ++i) {
            keys.push_back(infos.getVXCodeKey(kMarket, quoteCode(i * 4)));
            keys.push_back(infos.getTradeCodeKey(tradeCode(i * 4 + 1)));
        }
        infos.resolveCodeKeys(keys);
    }
    if (!keys.back()->getLinkedCodeInfo()) state.SkipWithError("keys did not resolve");
    state.SetItemsProcessed(state.iterations() * 2 * kResolved);
}

// The quote path: a known key looked up under the shared key lock.
void BM_QuoteKeyLookup(benchmark::State& state) {
    if (!useDataRoot()) return state.SkipWithError("no data folder");
    CodeInfos& infos = CodeInfos::getInstance();
    static std::once_flag once;
    static std::vector<std::string> codes;
    std::call_once(once, [&] {
        for (int i = 0; i < kRecords; ++i) {
            codes.push_back(quoteCode(i));
            infos.getVXCodeKey(kMarket, codes.back());
            infos.getTradeCodeKey(tradeCode(i));
        }
    });
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        benchmark::DoNotOptimize(infos.getVXCodeKey(kMarket, codes[i % codes.size()]));
        i += 13;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TradeKeyLookup(benchmark::State& state) {
    if (!useDataRoot()) return state.SkipWithError("no data folder");
    CodeInfos& infos = CodeInfos::getInstance();
    static std::once_flag once;
    static std::vector<std::string> codes;
    std::call_once(once, [&] {
        for (int i = 0; i < kRecords; ++i) {
            codes.push_back(tradeCode(i));
            infos.getTradeCodeKey(codes.back());
        }
    });
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        benchmark::DoNotOptimize(infos.getTradeCodeKey(codes[i % codes.size()]));
        i += 13;
    }
    state.SetItemsProcessed(state.iterations());
}

// The comparison for the key lookups: a plain hash map behind a shared lock.
void BM_RawHashLookupShared(benchmark::State& state) {
    static std::once_flag once;
    static std::unordered_map<std::string, int> table;
    static std::vector<std::string> codes;
    static std::shared_mutex lock;
    std::call_once(once, [] {
        for (int i = 0; i < kRecords; ++i) {
            codes.push_back(tradeCode(i));
            table.emplace(codes.back(), i);
        }
    });
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        std::shared_lock hold(lock);
        benchmark::DoNotOptimize(table.find(codes[i % codes.size()]));
        i += 13;
    }
    state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------------------
// Raw SQLite on a file of the same rows

class RawStore {
public:
    RawStore() {
        const std::string path = benchDir() + "/raw.db";
        std::remove(path.c_str());
        sqlite3_open(path.c_str(), &db_);
        exec("CREATE TABLE CONTRACTS (MarketID INTEGER, VXCode TEXT, TradeCode TEXT, ExchangeId TEXT, BRCode TEXT "
             "DEFAULT '', ProductId TEXT DEFAULT NULL, ProductClass INTEGER DEFAULT 0, VarietyCode TEXT DEFAULT NULL, "
             "UnderlyingCode TEXT DEFAULT NULL, VolumeMultiple INTEGER DEFAULT 1, ExpireDate INTEGER DEFAULT 0, Name "
             "TEXT DEFAULT '', TradeName TEXT DEFAULT '', OriTradeName TEXT DEFAULT '', UseHistory INTEGER DEFAULT 0, "
             "CommodityType INTEGER DEFAULT 0, PriceRate INTEGER DEFAULT 0, StrikePrice REAL DEFAULT 0, ModDateTime "
             "INTEGER DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (TradeCode, MarketID, VXCode, ExchangeId));");
        save();
    }
    ~RawStore() { sqlite3_close_v2(db_); }

    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    void save() {
        exec("BEGIN;");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO CONTRACTS VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,CURRENT_TIMESTAMP);",
                           -1, &st, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const std::string q = quoteCode(i), t = tradeCode(i);
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, kMarket);
            sqlite3_bind_text(st, 2, q.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, t.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, "SHFE", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, "", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 6, "rb", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 7, 0);
            sqlite3_bind_null(st, 8);
            sqlite3_bind_null(st, 9);
            sqlite3_bind_int(st, 10, 10);
            sqlite3_bind_int(st, 11, 20251015);
            sqlite3_bind_text(st, 12, "螺纹钢", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 13, "", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 14, "", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 15, 0);
            sqlite3_bind_int(st, 16, 0);
            sqlite3_bind_int(st, 17, 0);
            sqlite3_bind_double(st, 18, 0);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        exec("COMMIT;");
    }

    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

RawStore& rawStore() {
    static RawStore store;
    return store;
}

constexpr const char* kRawSelect =
    "SELECT * FROM CONTRACTS WHERE MarketID = ? AND VXCode = ? ORDER BY ModDateTime DESC LIMIT 1";

// What opening the store now adds once a run: the check that it is a sound file.
void BM_RawSqliteQuickCheck20000(benchmark::State& state) {
    RawStore& raw = rawStore();
    for (auto _ : state) raw.exec("PRAGMA quick_check(1);");
}

void BM_RawSqliteSave20000(benchmark::State& state) {
    RawStore& raw = rawStore();
    for (auto _ : state) raw.save();
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// As the store read before: each quote-key lookup prepared anew and scanning the table.
void BM_RawSqliteLookupNoIndexPreparedEach(benchmark::State& state) {
    RawStore& raw = rawStore();
    raw.exec("DROP INDEX IF EXISTS RAW_VXCODE;");
    int i = 0;
    for (auto _ : state) {
        const std::string q = quoteCode((i++ * 4) % kRecords);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.db(), kRawSelect, -1, &st, nullptr);
        sqlite3_bind_int(st, 1, kMarket);
        sqlite3_bind_text(st, 2, q.c_str(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_finalize(st);
    }
    state.SetItemsProcessed(state.iterations());
}

// As the store reads now: an index and one prepared statement.
void BM_RawSqliteLookupIndexedPreparedOnce(benchmark::State& state) {
    RawStore& raw = rawStore();
    raw.exec("CREATE INDEX IF NOT EXISTS RAW_VXCODE ON CONTRACTS (MarketID, VXCode, ModDateTime);");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db(), kRawSelect, -1, &st, nullptr);
    int i = 0;
    for (auto _ : state) {
        const std::string q = quoteCode((i++ * 4) % kRecords);
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, kMarket);
        sqlite3_bind_text(st, 2, q.c_str(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(st));
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_StoreSave20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteSave20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteQuickCheck20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartResolveOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartResolveBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteLookupNoIndexPreparedEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqliteLookupIndexedPreparedOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuoteKeyLookup)->Threads(1)->Threads(4);
BENCHMARK(BM_TradeKeyLookup)->Threads(1)->Threads(4);
BENCHMARK(BM_RawHashLookupShared)->Threads(1)->Threads(4);
