// The store's side of the write-ahead journal: the record made on the
// sending thread, the fold into the database by the save, the replay at
// start-up.

#include <algorithm>
#include <charconv>
#include <map>
#include <sqlite3.h>
#include <tuple>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/LocalData/RowJson.h"
#include "Halvane/LocalData/WriteAheadJournal.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

// The record's buffer is kept per thread: the sending path allocates once.
thread_local std::string t_framed;

const std::vector<WriteAheadJournal::RootRow> kNoRoots;
const std::vector<WriteAheadJournal::SplRow> kNoSpls;

// "…/local.wal.<generation>": the generation, 0 when the name holds none.
uint64_t generationOfPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    uint64_t generation = 0;
    if (dot == std::string::npos) return 0;
    const auto [end, ec] = std::from_chars(path.data() + dot + 1, path.data() + path.size(), generation);
    return ec == std::errc() && end == path.data() + path.size() ? generation : 0;
}

}  // namespace

bool LocalData::writeAhead(const std::shared_ptr<StoredRootOrder>& root, const std::shared_ptr<StoredSPL>& spl) {
    if (!root) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Queued before the record is written: a fold that removes the record
    // has taken the root for its rows.
    addOrderRef(root);
    if (spl) addSPLRef(spl);
    if (!journal_ || !journal_->isOpen()) return true;
    WriteAheadJournal::Record record;
    WriteAheadJournal::RootRow& row = record.roots.emplace_back();
    row.id = root->getID();
    row.accGroupId = root->getAccGroupID();
    row.tradingDay = currentTradingDay();
    row.orderLid = LocalIds::OrderLID.load();
    row.requestId = LocalIds::RequestID.load();
    // The caller holds the root's lock exclusively: the save reads it as is.
    if (!localdata::rowJson([&](JObjMut& obj) { root->save(obj); }, row.json)) {
        VXLOG_ERR("journal: root order {} has no JSON form", row.id);
        return false;
    }
    if (spl) {
        WriteAheadJournal::SplRow& s = record.spls.emplace_back();
        s.accId = spl->getAccID();
        s.tradeCode = spl->getTradeCode();
        s.posDirection = spl->getPosDirection();
        s.hedgeType = spl->getHedgeType();
        s.deleted = spl->isDeleted();
        if (!localdata::rowJson([&](JObjMut& obj) { spl->save(obj); }, s.json)) {
            VXLOG_ERR("journal: a watcher of {} has no JSON form", s.tradeCode);
            return false;
        }
    }
    t_framed.clear();
    WriteAheadJournal::encode(record, t_framed);
    return journal_->append(t_framed);
}

void LocalData::saveJournalled_internal() {
    // Records written before the rotation belong to roots queued before it,
    // so the writers below take them all.
    const uint64_t folded = journal_ ? journal_->rotate() : 0;
    const bool rootsQueued = orders_.size() != 0, splsQueued = spls_.size() != 0;
    const bool orders = saveOrders(folded);
    const bool spls = saveSPLs(folded);
    if (folded == 0 || !orders || !spls) return;
    // A writer with nothing queued wrote no mark: earlier saves committed the
    // rows of every record folded here.
    if (!rootsQueued || !splsQueued) {
        if (!begin()) return;
        const bool marked = (rootsQueued || writeFolded("WalRootsFolded", folded)) &&
                            (splsQueued || writeFolded("WalSPLsFolded", folded));
        if (!marked) {
            rollback();
            return;
        }
        if (!commit()) return;
    }
    journal_->dropUpTo(folded);
}

uint64_t LocalData::replayJournal() {
    // Files up to these generations were folded by a save that committed
    // but was killed before it removed them: the rows are newer than theirs.
    const uint64_t rootsFolded = loadFolded("WalRootsFolded"), splsFolded = loadFolded("WalSPLsFolded");
    const uint64_t folded = std::max(rootsFolded, splsFolded);
    const std::vector<WriteAheadJournal::LeftFile> files = journal_->readLeft();
    if (files.empty()) return folded;
    // The newest row of each root and watcher, in record order.
    std::map<int32_t, WriteAheadJournal::RootRow> roots;
    std::map<std::tuple<int32_t, std::string, char, char>, WriteAheadJournal::SplRow> spls;
    int32_t orderLid = 0, requestId = 0;
    bool anyRequestId = false;
    size_t stale = 0;
    for (const WriteAheadJournal::LeftFile& file : files) {
        if (!file.parsed.problem.empty()) {
            VXLOG_WARN("journal {}: {}; {} records before it are taken", file.path, file.parsed.problem,
                       file.parsed.records.size());
        }
        const uint64_t generation = generationOfPath(file.path);
        const bool rootsStale = generation <= rootsFolded, splsStale = generation <= splsFolded;
        for (const WriteAheadJournal::Record& record : file.parsed.records) {
            if (rootsStale) stale += record.roots.size();
            if (splsStale) stale += record.spls.size();
            // Their counters too: the database's are newer.
            for (const WriteAheadJournal::RootRow& row : rootsStale ? kNoRoots : record.roots) {
                orderLid = std::max(orderLid, row.orderLid);
                // Request ids start at a random seed and may be negative: the
                // newest record's counter is the one in force.
                requestId = row.requestId;
                anyRequestId = true;
                roots[row.id] = row;
            }
            for (const WriteAheadJournal::SplRow& row : splsStale ? kNoSpls : record.spls)
                spls[{row.accId, row.tradeCode, row.posDirection, row.hedgeType}] = row;
        }
    }
    if (stale != 0) VXLOG_INFO("journal: {} rows older than the database's left out", stale);
    if (roots.empty() && spls.empty()) {
        journal_->removeLeft(files);
        return folded;
    }
    if (!begin()) {
        VXLOG_ERR("journal: not replayed, the database is busy; kept for the next start");
        return folded;
    }
    DBSqlite insertOrder(db_), insertSpl(db_), counter(db_);
    bool ok = insertOrder.load("INSERT OR REPLACE INTO ORDERS (ID,TRADINGDAY,ACCID,JSON) VALUES (?,?,?,?);") &&
              insertSpl.load("INSERT OR REPLACE INTO STOP_PROFIT_LOSS (ACCID,TRADECODE,POSDIRTYPE,HEDGETYPE,JSON,DELETED) VALUES (?,?,?,?,?,?);") &&
              counter.load("INSERT INTO PARAMS (NAME, INT0) VALUES (?, ?) ON CONFLICT(NAME) DO UPDATE SET INT0 = "
                           "CASE WHEN ?3 THEN MAX(COALESCE(INT0, excluded.INT0), excluded.INT0) ELSE excluded.INT0 END;");
    for (auto it = roots.begin(); ok && it != roots.end(); ++it) {
        const WriteAheadJournal::RootRow& row = it->second;
        ok = insertOrder.bind(0, row.id) && insertOrder.bind(1, row.tradingDay) &&
             insertOrder.bind(2, row.accGroupId) && insertOrder.bind(3, row.json.c_str()) &&
             insertOrder.step() == SQLITE_DONE;
        insertOrder.reset();
    }
    for (auto it = spls.begin(); ok && it != spls.end(); ++it) {
        const WriteAheadJournal::SplRow& row = it->second;
        ok = insertSpl.bind(0, row.accId) && insertSpl.bind(1, row.tradeCode.c_str()) &&
             insertSpl.bind(2, static_cast<int32_t>(row.posDirection)) &&
             insertSpl.bind(3, static_cast<int32_t>(row.hedgeType)) && insertSpl.bind(4, row.json.c_str()) &&
             insertSpl.bind(5, row.deleted) && insertSpl.step() == SQLITE_DONE;
        insertSpl.reset();
    }
    // The counters never go back: ids handed out before the kill stay taken.
    if (ok && !roots.empty()) {
        ok = counter.bind(0, "OrderLID") && counter.bind(1, orderLid) && counter.bind(2, true) &&
             counter.step() == SQLITE_DONE;
        counter.reset();
    }
    if (ok && anyRequestId) {
        ok = counter.bind(0, "RequestID") && counter.bind(1, requestId) && counter.bind(2, false) &&
             counter.step() == SQLITE_DONE;
        counter.reset();
    }
    if (!ok) {
        VXLOG_ERR("journal: a row failed, nothing replayed; kept for the next start");
        rollback();
        return folded;
    }
    if (!commit()) return folded;
    VXLOG_INFO("journal: {} root orders and {} watchers replayed from {} files", roots.size(), spls.size(),
               files.size());
    journal_->removeLeft(files);
    return folded;
}
