// Keys resolved from the contract store "codes.db" after a restart, at 2,000,
// 20,000 and 200,000 instruments: each key reads its newest row once. Beside
// it, raw SQLite running the same select for the same codes, and one scan of
// the whole table, so a reader sees what the catalogue adds. Then the save a
// login makes at the same lengths, beside raw SQLite writing the same rows in
// one transaction in random order and in the primary key's order.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core machine
// shared with other builds (load average 24):
// resolved at 2,000, 20,000 and 200,000 keys 118 ms, 1.34 s and 12.8 s, raw
// SQLite's selects 42 ms, 0.49 s and 4.8 s: the store takes 2.7-2.8× as long;
// saved 36 ms, 159 ms and 1.46 s, raw SQLite in random order 32 ms, 219 ms and
// 5.16 s, in the key's order 43 ms, 221 ms and 2.09 s: at 200,000 the store's
// save takes 0.70× the ordered raw one.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/ScratchDir.h"

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS CONTRACTS (MarketID INTEGER, VXCode TEXT, TradeCode TEXT, ExchangeId TEXT, "
    "BRCode TEXT DEFAULT '', ProductId TEXT DEFAULT NULL, ProductClass INTEGER DEFAULT 0, VarietyCode TEXT "
    "DEFAULT NULL, UnderlyingCode TEXT DEFAULT NULL, VolumeMultiple INTEGER DEFAULT 1, ExpireDate INTEGER "
    "DEFAULT 0, Name TEXT DEFAULT '', TradeName TEXT DEFAULT '', OriTradeName TEXT DEFAULT '', UseHistory INTEGER "
    "DEFAULT 0, CommodityType INTEGER DEFAULT 0, PriceRate INTEGER DEFAULT 0, StrikePrice REAL DEFAULT 0, "
    "ModDateTime INTEGER DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (TradeCode, MarketID, VXCode, ExchangeId));";
constexpr const char* kSelect =
    "SELECT MarketID, VXCode, TradeCode, ExchangeId, BRCode, ProductId, ProductClass, VarietyCode, UnderlyingCode, "
    "VolumeMultiple, ExpireDate, Name, TradeName, OriTradeName, UseHistory, CommodityType, PriceRate, StrikePrice "
    "FROM CONTRACTS WHERE TradeCode = ? ORDER BY ModDateTime DESC LIMIT 1";

// The data root of this run, with the store the catalogue opens.
const std::string& storePath() {
    static const std::string path = [] {
        const auto dir = vxbench::scratchDir("store");
        setenv("LOCALAPPDATA", dir.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        return std::string(PathConfig::getInstance().dirCacheA()) + "/codes.db";
    }();
    return path;
}

// Writes n rows of never-used codes (the catalogue remembers every key it
// resolved) and returns the codes.
std::vector<std::string> addRows(size_t n) {
    static int batch = 0;
    ++batch;
    std::vector<std::string> codes;
    codes.reserve(n);
    sqlite3* db = nullptr;
    sqlite3_open(storePath().c_str(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO CONTRACTS (MarketID, VXCode, TradeCode, ExchangeId, ProductId, VarietyCode, "
                       "VolumeMultiple, ExpireDate, Name, TradeName, ProductClass) VALUES (5,?,?,'SHFE','rb','rb',"
                       "10,20261215,?,?,1)",
                       -1, &st, nullptr);
    for (size_t i = 0; i < n; ++i) {
        codes.push_back(fmt::format("b{}x{}", batch, i));
        const std::string name = fmt::format("螺纹钢{}", i);
        sqlite3_bind_text(st, 1, codes.back().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, codes.back().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return codes;
}

void BM_ContractStoreResolve(benchmark::State& state) {
    CodeInfos& infos = CodeInfos::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> codes = addRows(size_t(state.range(0)));
        state.ResumeTiming();
        size_t found = 0;
        for (const std::string& c : codes) found += infos.getTradeCodeKey(c).getCodeInfo() != nullptr;
        if (found != codes.size()) state.SkipWithError("a key did not resolve");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContractStoreResolve)->Arg(2000)->Arg(20000)->Arg(200000)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The same selects on a raw connection, each row read into strings.
void BM_ContractStoreResolveRawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> codes = addRows(size_t(state.range(0)));
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(storePath().c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        size_t found = 0;
        for (const std::string& c : codes) {
            sqlite3_bind_text(st, 1, c.c_str(), int(c.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                std::string vx(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 11)));
                benchmark::DoNotOptimize(vx);
                benchmark::DoNotOptimize(name);
                benchmark::DoNotOptimize(sqlite3_column_int(st, 9));
                ++found;
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (found != codes.size()) state.SkipWithError("a row was not found");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContractStoreResolveRawSqlite)->Arg(2000)->Arg(20000)->Arg(200000)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The store emptied and n live records linked, trade and quote key each, as
// the two live sources leave them; the codes in a random order.
std::vector<std::string> linkLiveRecords(size_t n) {
    sqlite3* db = nullptr;
    sqlite3_open(storePath().c_str(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM CONTRACTS", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    CodeInfos& infos = CodeInfos::getInstance();
    infos.clearCodes();
    std::vector<std::string> codes;
    codes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        codes.push_back(fmt::format("z{}{:02d}", i / 12, i % 12 + 1));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE | CIS_QUOTE);
        info->tradeCodeKey = infos.getTradeCodeKey(codes.back());
        info->vxCodeKey = infos.getVXCodeKey(5, codes.back());
        info->productKey = infos.getTradeCodeKey(fmt::format("z{}", i / 12));
        info->setExchangeId("SHFE");
        info->setName(fmt::format(L"品种{}", i));
        info->setOriTradeName(fmt::format(L"品种{}", i));
        info->setContractMultiple(10);
        info->setExpireDate(20261215);
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(info->tradeCodeKey, info);
        infos.linkCodeInfoUnsafe(info->vxCodeKey, info);
    }
    std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
    return codes;
}

// Every save after the first replaces rows of the same keys, as each login does.
void BM_ContractStoreSave(benchmark::State& state) {
    linkLiveRecords(size_t(state.range(0)));
    CodeInfos::getInstance().saveToDB();
    for (auto _ : state) CodeInfos::getInstance().saveToDB();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContractStoreSave)->Arg(2000)->Arg(20000)->Arg(200000)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The same rows by raw SQLite, one transaction and one prepared statement, in
// the order of the codes given (1: sorted as the primary key, 0: random).
void BM_ContractStoreSaveRawSqlite(benchmark::State& state) {
    std::vector<std::string> codes = linkLiveRecords(size_t(state.range(0)));
    if (state.range(1)) std::sort(codes.begin(), codes.end());
    sqlite3* db = nullptr;
    sqlite3_open(storePath().c_str(), &db);
    auto save = [&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO CONTRACTS VALUES (5,?,?,'SHFE','',?,1,NULL,NULL,10,20261215,?,"
                           "'',?,1,2,0,0,CURRENT_TIMESTAMP)",
                           -1, &st, nullptr);
        for (size_t i = 0; i < codes.size(); ++i) {
            const std::string product = codes[i].substr(0, codes[i].size() - 2);
            const std::string name = fmt::format("品种{}", i);
            sqlite3_bind_text(st, 1, codes[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, codes[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, product.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    };
    save();
    for (auto _ : state) save();
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContractStoreSaveRawSqlite)->ArgsProduct({{2000, 20000, 200000}, {0, 1}})->Iterations(1)
    ->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
