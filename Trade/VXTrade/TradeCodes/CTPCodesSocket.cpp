/*
 * Downloads the trade code catalogue through one logged-in account and publishes it. The last
 * answer of each step starts the next: exchanges, then products, then instruments. Records gather
 * in codes_ and temps_ under mutex_, and answers of an account other than the current one are
 * ignored. The final instrument writes the list to a SQLite table, hands the catalogue to
 * CodeInfos and remembers the trading day, so the same day is not loaded twice. A watchdog timer
 * restarts a download that failed or fell silent.
 */
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS zidaz_contract (\nExchangeId varchar(255) NOT NULL DEFAULT '',\nContractId "
    "varchar(255) NOT NULL DEFAULT '',\nProductId varchar(255) NOT NULL DEFAULT '',\nProductName varchar(255) NOT "
    "NULL DEFAULT '',\nProductClass tinyint unsigned NOT NULL DEFAULT 0,\nVolumeMultiple integer unsigned NOT NULL "
    "DEFAULT 1\n);";
// The order of the six placeholders must match the bind calls in writeDatabase, which count from
// 0.
constexpr const char* kInsert =
    "INSERT INTO zidaz_contract (ExchangeId,ContractId,ProductId,ProductName,ProductClass,VolumeMultiple) VALUES "
    "(?,?,?,?,?,?);";

uint32_t msOf(std::chrono::milliseconds ms) { return static_cast<uint32_t>(ms.count()); }

bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

// Only a to z are changed, independent of the locale, so digits and other bytes pass through:
// "m2405" becomes "M2405".
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// One statement outside the prepared insert; a failure is recorded and the sequence goes on.
bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    // A null connection is turned into an error code without calling SQLite. The message then
    // stays null, which sqlite3_free accepts.
    const int rc = db ? sqlite3_exec(db, sql, nullptr, nullptr, &message) : SQLITE_MISUSE;
    if (rc == SQLITE_OK) return true;
    VX_ASSERT_FAIL();
    VXLOG_ERR("[CTP Codes] {}: {}", sql, message ? message : "no connection");
    sqlite3_free(message);
    return false;
}

}  // namespace

TradeCodesReceiver& TradeCodesReceiver::getInstance() {
    static TradeCodesReceiver receiver;
    return receiver;
}

void TradeCodesReceiver::registerServices() {
    // Each service fetches the current catalogue at the time of the call, so it follows a newly
    // published one without being registered again. The shared pointer keeps that catalogue alive
    // during the lookup. Before the first download the answers are null or an empty name.
    CatalogueServices::update([](CatalogueServices& s) {
        s.tradeVariety = [](std::string_view productCode) -> std::shared_ptr<VarietyBase> {
            auto codes = CodeInfos::getInstance().getTradeCodeInfos();
            return codes ? codes->varietys().getProduct(productCode) : nullptr;
        };
        s.tradeExchangeName = [](std::string_view exchangeId) {
            auto codes = CodeInfos::getInstance().getTradeCodeInfos();
            auto exchange = codes ? codes->getExchangeInfo(exchangeId) : nullptr;
            return exchange ? exchange->name : std::wstring();
        };
        s.hedgeText = [](char hedge) { return std::wstring(toText(static_cast<HedgeType>(hedge))); };
    });
}

void TradeCodesReceiver::start(TradeBase* account) {
    std::lock_guard lock(mutex_);
    startUnsafe(account);
}

// Needs mutex_. Does nothing while a download is running or when the account's trading day is not
// newer than the loaded one: with loadedDay_ at 5, day 5 is refused and day 6 starts.
void TradeCodesReceiver::startUnsafe(TradeBase* account) {
    if (account_ || !account) return;
    if (account->getTradingDay() <= loadedDay_) return;
    // The raw pointer only identifies the account whose answers count; the reference from
    // getSelf() is what the watchdog uses to reach the account again later.
    account_ = account;
    accountRef_ = account->getSelf();
    temps_.clear();
    if (codes_) VX_ASSERT_FAIL();
    codes_ = std::make_shared<TradeCodeInfos>();
    // The silence is measured from the start of the download, so an exchange query that is never
    // answered also runs out.
    lastAnswer_ = std::chrono::steady_clock::now();
    const uint32_t period = msOf(TimingProfile::getInstance().tradeCodesWatchdog);
    // The timer starts before the query is sent, so it is already running if the query fails.
    watchdog_.start(period, period, [this] { onWatchdog(); });
    if (account->queryExchanges()) {
        VXLOG_INFO("CTP Codes Loader start");
        return;
    }
    VX_ASSERT_FAIL();
    // Left for the watchdog: the next run starts again.
    account_ = nullptr;
    codes_.reset();
    temps_.clear();
}

// Forgets the loaded day as well, so the same trading day can be downloaded again. abandon()
// differs in both points: it keeps the day and leaves the timer running.
void TradeCodesReceiver::clear() {
    std::lock_guard lock(mutex_);
    clearUnsafe();
    loadedDay_ = 0;
    watchdog_.stop();
}

// Needs mutex_. accountRef_ is kept on purpose of the restart: the watchdog falls back on it after
// a failed download.
void TradeCodesReceiver::clearUnsafe() {
    account_ = nullptr;
    codes_.reset();
    temps_.clear();
}

void TradeCodesReceiver::abandon() {
    // A failed download is not asked again at once (the front would answer the
    // same way in a tight loop): the watchdog's next run starts it anew.
    std::lock_guard lock(mutex_);
    clearUnsafe();
}

void TradeCodesReceiver::onWatchdog() {
    // The source is copied out and called with neither lock held, so it may take locks of its own
    // or call back into this class.
    LoginAccountFn source;
    {
        std::lock_guard lock(sourceLock_);
        source = loginAccount_;
    }
    // Declared before the lock on mutex_, so it is destroyed after it: if this is the last
    // reference, the account is released with the mutex free.
    std::shared_ptr<TradeBase> next = source ? source() : nullptr;
    // A busy receiver is answering, so it is not silent; the mutex is never
    // waited for here, so code holding it may stop this timer.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;
    const bool silent =
        std::chrono::steady_clock::now() - lastAnswer_ >= TimingProfile::getInstance().tradeCodesSilence;
    // Only a running download that still gets answers is left alone. With no account set the last
    // one failed or was given up, and the restart does not wait for the silence to pass.
    if (account_ && !silent) return;
    if (!next) next = accountRef_.lock();
    clearUnsafe();
    // The half-filled catalogue was dropped just before, because a restart begins again with the
    // exchanges and would otherwise mix two downloads.
    if (next && next->isLogined()) startUnsafe(next.get());
    // No download is under way, for instance because no account is logged in or the day is already
    // loaded, so the timer has nothing left to watch.
    if (!account_) watchdog_.stop();
}

// Needs mutex_. An accepted answer also restarts the silence measurement, so a long list does not
// time out as long as records keep coming. Late answers from before a clear fail here because
// account_ is null.
bool TradeCodesReceiver::acceptUnsafe(TradeBase* account, bool assertOther) {
    if (!account_ || account != account_) {
        if (assertOther && account_) VX_ASSERT_FAIL();
        return false;
    }
    lastAnswer_ = std::chrono::steady_clock::now();
    return true;
}

void TradeCodesReceiver::logError(const TradeBase* account, std::wstring_view text) const {
    Logs::getInstance().logError(kLogTradeCodes, to_wide(account ? account->getUserId() : ""), L"{}", text);
}

void TradeCodesReceiver::logRspError(const TradeBase* account, const CThostFtdcRspInfoField& info) const {
    // The message may fill its array without a terminator, so its length is bounded before the
    // conversion.
    const std::wstring message = from_gbk({info.ErrorMsg, strnlen(info.ErrorMsg, sizeof info.ErrorMsg)});
    Logs::getInstance().logError(kLogTradeCodes, to_wide(account ? account->getUserId() : ""), L"[错误号{}]{}",
                                 info.ErrorID, message);
}

// Common gate for the exchange and instrument answers; true means the record is present and free
// of error. The lock is released before the failure branches because abandon() takes mutex_
// itself. Since it is free again on return, callers must check the state once more under their own
// lock.
bool TradeCodesReceiver::acceptRecord(TradeBase* account, bool assertOther, const CThostFtdcRspInfoField* info,
                                      const void* record, const wchar_t* missingText) {
    {
        std::lock_guard lock(mutex_);
        if (!acceptUnsafe(account, assertOther)) return false;
    }
    if (hasError(info)) {
        VX_ASSERT_FAIL();
        logRspError(account, *info);
        abandon();
        return false;
    }
    if (!record) {
        VX_ASSERT_FAIL();
        logError(account, missingText);
        abandon();
        return false;
    }
    return true;
}

void TradeCodesReceiver::OnRspQryExchange(TradeBase* account, CTP_677::CThostFtdcExchangeField* p,
                                          CThostFtdcRspInfoField* info, int, bool isLast) {
    TradeBase::AnswerScope answering(account);
    if (!acceptRecord(account, false, info, p, L"交易市场数据错误")) return;
    // The product query goes out before the last exchange is stored. If it cannot be sent, the
    // whole download is given up, since no later answer would carry it on.
    if (isLast && !account->queryProducts()) {
        logError(account, L"请求产品信息失败");
        abandon();
        return;
    }
    std::lock_guard lock(mutex_);
    // The watchdog or clear() may have emptied the state since acceptRecord let go of the lock.
    if (!codes_ || account != account_) {
        VX_ASSERT_FAIL();
        return;
    }
    codes_->addExchange(*p);
    if (isLast) codes_->sortExchanges();
}

// More lenient than the other two steps: a missing record is only logged, and if it is the last
// answer the instruments are still requested. An error drops the download, and the watchdog starts
// it anew.
void TradeCodesReceiver::OnRspQryProduct(TradeBase* account, CTP_677::CThostFtdcProductField* p,
                                         CThostFtdcRspInfoField* info, int, bool isLast) {
    TradeBase::AnswerScope answering(account);
    {
        std::lock_guard lock(mutex_);
        if (!acceptUnsafe(account, true)) return;
        if (hasError(info)) {
            clearUnsafe();
        } else if (p) {
            if (codes_) codes_->varietys().addProduct(*p);
            else VX_ASSERT_FAIL();
        } else {
            VXLOG_ERR("pProduct == nullptr");
        }
    }
    if (hasError(info)) {
        logRspError(account, *info);
        return;
    }
    if (isLast && !account->queryInstruments()) logError(account, L"请求合约信息失败");
}

// Strips digits and the letter F from the product id of a DCE combination, in place. "mF0y1" keeps
// m, drops F and 0, moves y forward and drops 1, giving "my". Other records and ids without such
// characters are left unchanged.
void TradeCodesReceiver::fixCombinationProduct(CTP_677::CThostFtdcInstrumentField& rec) {
    if (rec.ProductClass != '3' ||
        std::string_view(rec.ExchangeID, strnlen(rec.ExchangeID, sizeof rec.ExchangeID)) != "DCE")
        return;
    char* code = rec.ProductID;
    const size_t size = strnlen(code, sizeof rec.ProductID);
    auto kept = [](char c) { return !(c >= '0' && c <= '9') && c != 'F'; };
    size_t from = 0;
    while (from < size && kept(code[from])) ++from;
    if (from == size) return;
    size_t out = from;
    for (size_t i = from; i < size; ++i)
        if (kept(code[i])) code[out++] = code[i];
    // The moved text leaves old characters behind it, so the rest of the field is zeroed; without
    // this the example would still end in "0y1".
    std::memset(code + out, 0, sizeof rec.ProductID - out);
}

void TradeCodesReceiver::OnRspQryInstrument(TradeBase* account, CTP_677::CThostFtdcInstrumentField* p,
                                            CThostFtdcRspInfoField* info, int, bool isLast) {
    TradeBase::AnswerScope answering(account);
    if (!acceptRecord(account, true, info, p, L"交易代码数据错误")) return;
    // Must run before the record is added, so that the catalogue files the instrument under the
    // corrected product id.
    fixCombinationProduct(*p);
    bool completed = false;
    {
        std::lock_guard lock(mutex_);
        if (account != account_) return;  // cleared meanwhile
        if (!codes_) {
            VX_ASSERT_FAIL();
            if (isLast) logError(account, L"异常错误");
            return;
        }
        // A class '5' record is left out of the catalogue, but it can still be the last answer, so
        // the completion below is checked separately.
        if (p->ProductClass != '5') codes_->addInstrument(temps_, *p);
        if (isLast) {
            completeUnsafe(account);
            completed = true;
        }
    }
    // The account is told after the lock is released, so its handler may call back into this
    // receiver.
    if (completed) account->onTradeCodesReceived();
}

// Needs mutex_ and a non-null codes_. The order matters: the database and the record list are
// taken from codes_ before it is moved away, and the day is set before it is published.
void TradeCodesReceiver::completeUnsafe(TradeBase* account) {
    codes_->onInstrumentFinished(temps_);
    Logs::getInstance().addLog(kLogDebugUnknown, {}, L"Trade Codes Updated {}", codes_->codeCount());
    CompanyMsgCenter::getInstance()._post(kMsgDebugRecord);
    writeDatabase(*codes_);
    loadedDay_ = account->getTradingDay();
    VX_ASSERT(loadedDay_ != 0);
    std::vector<CodeInfoPtr> records = codes_->records();
    // From here on the catalogue is shared as read-only. The move leaves codes_ empty, which
    // startUnsafe expects of the next download.
    std::shared_ptr<const TradeCodeInfos> snapshot = std::move(codes_);
    CodeInfos::getInstance().onCTPCodesUpdated(loadedDay_, std::move(snapshot), records);
    VX_ASSERT(!codes_);
    temps_.clear();
    VXLOG_INFO("CTP Codes Received");
    account_ = nullptr;
    // The timer can be stopped while mutex_ is held because onWatchdog only tries the mutex and
    // never waits for it.
    watchdog_.stop();
}

// Called with mutex_ held, as databasePath() reads folder_. Failures are logged and not reported
// back, so the catalogue is published even when the file could not be written.
void TradeCodesReceiver::writeDatabase(const TradeCodeInfos& codes) const {
    const std::string path = databasePath();
    sqlite3* db = nullptr;
    if (path.empty() ||
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("[CTP Codes] cannot open {}: {}", path, db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too; closing null does nothing.
        sqlite3_close(db);
        return;
    }
    // Another user of the file may hold its lock, so statements wait up to this time before they
    // fail as busy.
    sqlite3_busy_timeout(db, static_cast<int>(TimingProfile::getInstance().tradeCodesBusyTimeout.count()));
    exec(db, kCreateTable);
    // The old rows stay unless the whole new list is written.
    if (exec(db, "BEGIN TRANSACTION;") && exec(db, "DELETE FROM zidaz_contract;")) {
        DBSqlite stmt(db);
        if (stmt.load(kInsert)) {
            for (const auto& info : codes.instruments()) {
                const TradeCodeKey* tk = info->tradeCodeKey.asTradeCodeKey();
                const TradeCodeKey* pk = info->productKey.asTradeCodeKey();
                const std::string contract = upperAscii(tk ? tk->text() : std::string_view());
                const std::string product(pk ? pk->text() : std::string_view());
                auto variety = codes.varietys().getVarietyByCode(product);
                const std::string productName = variety ? to_utf8String(variety->getProductNameW()) : std::string();
                // The one prepared statement serves all rows and has to be reset before new values
                // can be bound.
                stmt.reset();
                bool bound = stmt.bind(0, info->getExchangeId()) && stmt.bind(1, contract.c_str()) &&
                             stmt.bind(2, product.c_str()) && stmt.bind(3, productName.c_str()) &&
                             stmt.bind(4, static_cast<int32_t>(static_cast<unsigned char>(info->productClass))) &&
                             stmt.bind(5, info->volumeMultiple);
                // A row that fails is recorded by the wrapper and does not undo the others.
                if (!bound || stmt.step() != SQLITE_DONE) VXLOG_ERR("[CTP Codes] row {} not written", contract);
            }
        }
        if (!exec(db, "COMMIT;")) exec(db, "ROLLBACK;");
    }
    // Closing rolls back a transaction that is still open, so if the DELETE fails the old rows
    // remain.
    sqlite3_close(db);
}

// Has its own lock so that the watchdog can read the source without touching mutex_.
void TradeCodesReceiver::setLoginAccountSource(LoginAccountFn fn) {
    std::lock_guard lock(sourceLock_);
    loginAccount_ = std::move(fn);
}

void TradeCodesReceiver::setDataFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::string TradeCodesReceiver::databasePath() const {
    namespace fs = std::filesystem;
    fs::path dir = folder_.empty() ? fs::path(PathConfig::getInstance().dirExeA()) : fs::path(folder_);
    dir /= "ams-data";
    std::error_code ec;
    // With the error code form a failure does not throw, and a folder that already exists is no
    // error. The path is returned either way; a missing folder then shows up when the database is
    // opened.
    fs::create_directories(dir, ec);
    if (ec) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("[CTP Codes] cannot create {}: {}", dir.string(), ec.message());
    }
    return (dir / "database.db").string();
}

// Returns 0 after clear(), and otherwise the trading day of the last completed download, even
// while a newer one is running.
int32_t TradeCodesReceiver::getLoadedDay() const {
    std::lock_guard lock(mutex_);
    return loadedDay_;
}

bool TradeCodesReceiver::isLoading() const {
    std::lock_guard lock(mutex_);
    return account_ != nullptr;
}
