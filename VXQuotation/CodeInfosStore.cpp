// The contract store "codes.db": the instrument records received from a live
// source, kept so that keys resolve on the next start before any source answers.
//
// Climbs to the user-visible log: a store that cannot be opened, or that had
// to be rebuilt, is an error record the user sees (the log builds on the
// catalogue and links with it as a declared cycle).

#include <sqlite3.h>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/SortByKeys.h"
#include "VXQuotation/NullCodeInfo.h"
#include "VXUtility/Json/JValueMut.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS CONTRACTS (\nMarketID INTEGER,\nVXCode TEXT,\nTradeCode TEXT,\nExchangeId "
    "TEXT,\nBRCode TEXT DEFAULT '',\nProductId TEXT DEFAULT NULL,\nProductClass INTEGER DEFAULT 0,\nVarietyCode "
    "TEXT DEFAULT NULL,\nUnderlyingCode TEXT DEFAULT NULL,\nVolumeMultiple INTEGER DEFAULT 1,\nExpireDate INTEGER "
    "DEFAULT 0,\nName TEXT DEFAULT '',\nTradeName TEXT DEFAULT '',\nOriTradeName TEXT DEFAULT '',\nUseHistory "
    "INTEGER DEFAULT 0,\nCommodityType INTEGER DEFAULT 0,\nPriceRate INTEGER DEFAULT 0,\nStrikePrice REAL DEFAULT "
    "0,\nModDateTime INTEGER DEFAULT CURRENT_TIMESTAMP,\nPRIMARY KEY (TradeCode, MarketID, VXCode, ExchangeId)\n);";
// The lookup by quote key; the primary key already serves the one by trade
// code. Without it every first resolution scans the table under the key lock.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS CONTRACTS_VXCODE ON CONTRACTS (MarketID, VXCode, ModDateTime);";

constexpr const wchar_t* kOpenFailed = L"打开代码库失败";
constexpr const wchar_t* kRebuilt = L"代码库已损坏，已移至 codes.db.bad 并重建";

// Columns named, not "*": a table written by another version may hold more.
#define VX_CONTRACT_COLUMNS                                                                               \
    "MarketID, VXCode, TradeCode, ExchangeId, BRCode, ProductId, ProductClass, VarietyCode, UnderlyingCode, " \
    "VolumeMultiple, ExpireDate, Name, TradeName, OriTradeName, UseHistory, CommodityType, PriceRate, "      \
    "StrikePrice"

constexpr const char* kSelectByVXCode = "SELECT " VX_CONTRACT_COLUMNS
                                        " FROM CONTRACTS WHERE MarketID = ? AND VXCode = ? "
                                        "ORDER BY ModDateTime DESC LIMIT 1";
constexpr const char* kSelectByTradeCode = "SELECT " VX_CONTRACT_COLUMNS
                                           " FROM CONTRACTS WHERE TradeCode = ? ORDER BY ModDateTime DESC LIMIT 1";
constexpr const char* kWideCache = "PRAGMA cache_size = -65536;";  // KiB
constexpr const char* kDefaultCache = "PRAGMA cache_size = -2000;";
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO CONTRACTS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,CURRENT_TIMESTAMP);";

enum Column {
    C_MARKET, C_VXCODE, C_TRADECODE, C_EXCHANGE, C_BRCODE, C_PRODUCT, C_PRODUCTCLASS, C_VARIETY, C_UNDERLYING,
    C_MULTIPLE, C_EXPIRE, C_NAME, C_TRADENAME, C_ORITRADENAME, C_USEHISTORY, C_COMMODITY, C_PRICERATE, C_STRIKE,
};

std::string_view keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? tk->text() : std::string_view();
}

// The columns of the table's primary key, in its order.
struct StoreKey {
    CodeTextOrder tradeCode;
    int32_t marketId;
    std::string_view vxCode;
    std::string_view exchangeId;
    auto operator<=>(const StoreKey&) const = default;
};

StoreKey storeKeyOf(const CodeInfo& info) {
    const VXCodeKey* vx = info.vxCodeKey.asVXCodeKey();
    return {CodeTextOrder(keyText(info.tradeCodeKey)), vx ? vx->getMarketId() : 0, vx ? vx->code() : std::string_view(),
            std::string_view(info.exchangeId, strnlen(info.exchangeId, sizeof info.exchangeId))};
}

// Puts the records in the order of the rows' primary key. Written in the key
// tables' hash order, every row of a long list landed on a random page of the
// key's index, and once the index outgrew SQLite's page cache each row wrote
// pages out in the middle of the transaction: the save grew faster than the
// list. Equal keys keep their order (the later row replaces the earlier).
void sortByStoreKey(std::vector<CodeInfoPtr>& records) {
    std::vector<std::pair<StoreKey, size_t>> keys;
    keys.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) keys.emplace_back(storeKeyOf(*records[i]), i);
    sortByKeys(records, keys);
}

bool execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) VXLOG_ERR("codes.db: {}: {}", sql, error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

}  // namespace

void CodeInfos::closeStore() {
    selectByVXCode_.reset();
    selectByTradeCode_.reset();
    if (sqlite3* db = db_.exchange(nullptr)) sqlite3_close_v2(db);
}

bool CodeInfos::createTable() {
    if (db_.load(std::memory_order_acquire)) return true;
    std::lock_guard lock(storeMutex_);
    if (db_.load(std::memory_order_acquire)) return true;
    return openStoreLocked();
}

sqlite3* CodeInfos::openStoreFile(const std::string& path, bool& unusable) {
    unusable = false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        VXLOG_ERR("打开代码库失败: {}: {}", path, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, static_cast<int>(TimingProfile::getInstance().codesDbBusyTimeout.count()));
    // Opening reads nothing: a file that is not a database, or a truncated
    // one, shows only here, and would otherwise fail every lookup of the run
    // and of every later run.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1);", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
    const bool sound = verdict && std::string_view(reinterpret_cast<const char*>(verdict)) == "ok";
    if (!sound) {
        VXLOG_ERR("codes.db is damaged: {}", verdict ? reinterpret_cast<const char*>(verdict) : sqlite3_errmsg(db));
        unusable = rc == SQLITE_ROW || rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
    }
    sqlite3_finalize(check);
    if (!sound) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (!execute(db, kCreateTable)) VX_ASSERT_FAIL();
    if (!execute(db, kCreateIndex)) VX_ASSERT_FAIL();
    return db;
}

bool CodeInfos::openStoreLocked() {
    if (storeFailed_) return false;
    const wchar_t* cache = PathConfig::getInstance().dirCacheW();
    if (!cache[0]) {
        // The data folders are not set yet; a later use may open it.
        VX_ASSERT_FAIL();
        return false;
    }
    wchar_t pathW[kMaxPath];
    mformat(pathW, L"{}/codes.db", cache);
    const std::string path = to_utf8String(pathW);

    bool unusable = false;
    sqlite3* db = openStoreFile(path, unusable);
    if (!db && unusable) {
        // The store is a cache of what the live sources send again: keep the
        // damaged file for a look, and start an empty one.
        const std::string bad = path + ".bad";
        if (std::rename(path.c_str(), bad.c_str()) == 0) {
            // A journal of the damaged file must not be played into the new one.
            for (const char* suffix : {"-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
            db = openStoreFile(path, unusable);
            if (db) Logs::getInstance().addErrorText(kLogDatabaseOpen, {}, kRebuilt);
        } else {
            VXLOG_ERR("codes.db: cannot move the damaged file to {}", bad);
        }
    }
    if (!db) {
        Logs::getInstance().addErrorText(kLogDatabaseOpen, {}, kOpenFailed);
        storeFailed_ = true;
        return false;
    }
    selectByVXCode_ = std::make_unique<DBSqlite>(db);
    selectByTradeCode_ = std::make_unique<DBSqlite>(db);
    if (!selectByVXCode_->load(kSelectByVXCode) || !selectByTradeCode_->load(kSelectByTradeCode)) VX_ASSERT_FAIL();
    db_.store(db, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------
// Reading the newest row (key lock held exclusive)

CodeInfoPtr CodeInfos::newOverCodeInfoUnsafe(const VXCodeKey& key) {
    if (!createTable()) return nullptr;
    DBSqlite& stmt = *selectByVXCode_;
    const std::string code(key.code());
    if (!stmt.isLoaded() || !stmt.bind(0, key.getMarketId()) || !stmt.bind(1, code.c_str())) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    CodeInfoPtr info = stmt.step() == SQLITE_ROW ? readRowUnsafe(stmt) : nullptr;
    // Reset at once: a statement left on its row would hold a read
    // transaction open on the shared connection.
    stmt.reset();
    return info;
}

CodeInfoPtr CodeInfos::newOverCodeInfoUnsafe(const TradeCodeKey& key) {
    if (!createTable()) return nullptr;
    DBSqlite& stmt = *selectByTradeCode_;
    if (!stmt.isLoaded() || !stmt.bind(0, key.getTradeCode())) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    CodeInfoPtr info = stmt.step() == SQLITE_ROW ? readRowUnsafe(stmt) : nullptr;
    stmt.reset();
    return info;
}

CodeInfoBasePtr CodeInfos::resolveUnsafe(const CodeKeyBase& key) {
    CodeInfoPtr loaded;
    if (key.getType() == CKT_VXCODE) loaded = newOverCodeInfoUnsafe(static_cast<const VXCodeKey&>(key));
    else if (key.getType() == CKT_TRADE) loaded = newOverCodeInfoUnsafe(static_cast<const TradeCodeKey&>(key));
    else return nullptr;  // spreads are linked when registered
    if (loaded) {
        key.link_.store(loaded, std::memory_order_release);
        return loaded;
    }
    // Remember the miss until the update path links a real record.
    key.link_.store(NullCodeInfo::instance(), std::memory_order_release);
    return nullptr;
}

void CodeInfos::resolveCodeKeys(const std::vector<CodeKey>& keys) {
    if (!createTable()) return;
    sqlite3* db = db_.load(std::memory_order_acquire);
    // Quote and trade threads wait for the exclusive key lock: it is let go
    // between slices, each one read transaction (the file is locked and its
    // cache checked once a slice, not once a key).
    constexpr size_t kSlice = 256;
    for (size_t first = 0; first < keys.size(); first += kSlice) {
        std::unique_lock lock(keyLock_);
        std::lock_guard transaction(transactionMutex_);
        const bool began = execute(db, "BEGIN;");
        for (size_t i = first; i < std::min(keys.size(), first + kSlice); ++i)
            if (keys[i] && !keys[i]->link_.load(std::memory_order_acquire)) resolveUnsafe(*keys[i].get());
        if (began && !execute(db, "COMMIT;")) execute(db, "ROLLBACK;");
    }
}

CodeInfoPtr CodeInfos::readRowUnsafe(DBSqlite& stmt) {
    auto info = std::make_shared<CodeInfo>(CIS_STORE);
    auto text = [&](int column) -> std::string_view {
        const char* t = stmt.getText(column);
        return t ? std::string_view(t) : std::string_view();
    };
    auto isNull = [&](int column) { return stmt.getText(column) == nullptr; };

    std::string_view vxCode = text(C_VXCODE);
    if (!vxCode.empty()) info->vxCodeKey = newVXCodeKeyUnsafe(stmt.getInt(C_MARKET), vxCode);
    info->tradeCodeKey = getOrNewTradeCodeKeyUnsafe(text(C_TRADECODE));
    std::string_view exchange = text(C_EXCHANGE);
    if (!exchange.empty()) {
        info->setExchangeId(exchange);
        info->exchangeType = exchangeTypeOf(info->exchangeId);
    }
    std::string_view br = text(C_BRCODE);
    if (!br.empty()) info->brCodeKey = getOrNewTradeCodeKeyUnsafe(br);
    if (!isNull(C_PRODUCT)) info->productKey = getOrNewTradeCodeKeyUnsafe(text(C_PRODUCT));
    info->productClass = static_cast<char>(stmt.getInt(C_PRODUCTCLASS));
    if (!isNull(C_VARIETY)) info->varietyKey = getOrNewTradeCodeKeyUnsafe(text(C_VARIETY));
    if (!isNull(C_UNDERLYING)) info->underlyingKey = getOrNewTradeCodeKeyUnsafe(text(C_UNDERLYING));
    info->setContractMultiple(stmt.getInt(C_MULTIPLE));
    info->setExpireDate(stmt.getInt(C_EXPIRE));
    info->setName(to_wideFromUtf8(text(C_NAME)));
    info->setTradeName(to_wideFromUtf8(text(C_TRADENAME)));
    info->setOriTradeName(to_wideFromUtf8(text(C_ORITRADENAME)));
    info->useHistory = stmt.getInt(C_USEHISTORY) != 0;
    info->commodityType = static_cast<uint8_t>(stmt.getInt(C_COMMODITY) & 0xFF);
    info->priceRate = stmt.getInt(C_PRICERATE);
    info->strikePrice = stmt.getDouble(C_STRIKE);
    return info;
}

// ---------------------------------------------------------------------------
// Writing

void CodeInfos::addInfo(DBSqlite& stmt, const CodeInfo& info) {
    const VXCodeKey* vx = info.vxCodeKey.asVXCodeKey();
    // Texts are bound without copies: keep them alive until the step.
    const std::string vxCode(vx ? vx->code() : std::string_view());
    const std::string tradeCode(keyText(info.tradeCodeKey));
    const std::string brCode(keyText(info.brCodeKey));
    const std::string product(keyText(info.productKey));
    const std::string variety(keyText(info.varietyKey));
    const std::string underlying(keyText(info.underlyingKey));
    const std::string name = to_utf8String(info.name);
    const std::string tradeName = to_utf8String(info.tradeName);
    const std::string oriTradeName = to_utf8String(info.oriTradeName);

    if (!stmt.reset()) VX_ASSERT_FAIL();
    bool ok = stmt.bind(C_MARKET, vx ? vx->getMarketId() : 0);
    ok = stmt.bind(C_VXCODE, vxCode.c_str()) && ok;
    ok = stmt.bind(C_TRADECODE, tradeCode.c_str()) && ok;
    ok = stmt.bind(C_EXCHANGE, info.exchangeId) && ok;
    ok = stmt.bind(C_BRCODE, brCode.c_str()) && ok;
    ok = stmt.bind(C_PRODUCT, info.productKey ? product.c_str() : nullptr) && ok;
    ok = stmt.bind(C_PRODUCTCLASS, static_cast<int32_t>(static_cast<uint8_t>(info.productClass))) && ok;
    ok = stmt.bind(C_VARIETY, info.varietyKey ? variety.c_str() : nullptr) && ok;
    ok = stmt.bind(C_UNDERLYING, info.underlyingKey ? underlying.c_str() : nullptr) && ok;
    ok = stmt.bind(C_MULTIPLE, info.volumeMultiple) && ok;
    ok = stmt.bind(C_EXPIRE, info.expireDate) && ok;
    ok = stmt.bind(C_NAME, name.c_str()) && ok;
    ok = stmt.bind(C_TRADENAME, tradeName.c_str()) && ok;
    ok = stmt.bind(C_ORITRADENAME, oriTradeName.c_str()) && ok;
    ok = stmt.bind(C_USEHISTORY, info.useHistory) && ok;
    ok = stmt.bind(C_COMMODITY, static_cast<int32_t>(info.commodityType)) && ok;
    ok = stmt.bind(C_PRICERATE, info.priceRate) && ok;
    ok = stmt.bind(C_STRIKE, info.strikePrice) && ok;
    if (!ok) VX_ASSERT_FAIL();
    if (stmt.step() != SQLITE_DONE) VX_ASSERT_FAIL();
}

void CodeInfos::saveToDB() {
    if (!createTable()) return;
    sqlite3* db = db_.load(std::memory_order_acquire);

    // Only live records are written; a record read from the store has sources
    // 0, and every live record is linked by the update path, so nothing needs
    // resolving. They are collected first, under the shared key lock, so that
    // the writing holds no catalogue lock.
    std::vector<CodeInfoPtr> records;
    {
        std::shared_lock lock(keyLock_);
        records.reserve(tradeKeys_.size());
        for (const auto& entry : tradeKeys_) {
            CodeInfoPtr info = entry.second->getLinkedCodeInfoUnsafe();
            if (info && info->sources != 0) records.push_back(std::move(info));
        }
        // Quote-only instruments, which the trade keys cannot reach.
        for (const auto& entry : vxKeys_) {
            CodeInfoPtr info = entry.second->getLinkedCodeInfoUnsafe();
            if (info && info->sources != 0 && !info->tradeCodeKey) records.push_back(std::move(info));
        }
    }

    sortByStoreKey(records);

    std::lock_guard transaction(transactionMutex_);
    // Replacing a long list touches every page of the table and its indexes;
    // in SQLite's default cache (2 MB) they spilled to the file in the middle
    // of the transaction. The cache is wider for the save only.
    execute(db, kWideCache);
    if (!execute(db, "BEGIN TRANSACTION;")) VX_ASSERT_FAIL();
    {
        DBSqlite stmt(db);
        if (!stmt.load(kInsert)) {
            VX_ASSERT_FAIL();
            execute(db, "ROLLBACK;");
            execute(db, kDefaultCache);
            return;
        }
        const CodeInfo* previous = nullptr;
        for (const CodeInfoPtr& info : records) {
            // A record reached through two of its keys is one row.
            if (info.get() != previous) addInfo(stmt, *info);
            previous = info.get();
        }
    }  // the statement is finalized before the commit
    if (!execute(db, "COMMIT;")) {
        VXLOG_WARN("save codes failed to commit, error code: {}", sqlite3_errcode(db));
        execute(db, "ROLLBACK;");
    }
    execute(db, kDefaultCache);  // the lookups need little: the pages beyond it are freed
}

// ---------------------------------------------------------------------------
// "CodeInfos.json"

void CodeInfos::save(JObjMut& root) {
    JObjMut arb = root.addObj("ArbitrageCodes");
    arb.addUInt("ArbitrageID", ArbCodeInfo::advanceArbId());
    JArrMut codes = arb.addArr("Codes");
    std::shared_lock lock(spreadLock_);
    for (const ArbPtr& record : arbCodes_) {
        JObjMut obj = codes.addObj();
        record->save(obj);
    }
}
