// The store's side of the write-ahead journal: the record made on the
// sending thread, the fold into the database by the save, the replay at
// start-up.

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
    const bool orders = saveOrders();
    const bool spls = saveSPLs();
    if (folded != 0 && orders && spls) journal_->dropUpTo(folded);
}

void LocalData::replayJournal() {
    const std::vector<WriteAheadJournal::LeftFile> files = journal_->readLeft();
    if (files.empty()) return;
    // The newest row of each root and watcher, in record order.
    std::map<int32_t, WriteAheadJournal::RootRow> roots;
    std::map<std::tuple<int32_t, std::string, char, char>, WriteAheadJournal::SplRow> spls;
    int32_t orderLid = 0, requestId = 0;
    bool anyRequestId = false;
    for (const WriteAheadJournal::LeftFile& file : files) {
        if (!file.parsed.problem.empty()) {
            VXLOG_WARN("journal {}: {}; {} records before it are taken", file.path, file.parsed.problem,
                       file.parsed.records.size());
        }
        for (const WriteAheadJournal::Record& record : file.parsed.records) {
            for (const WriteAheadJournal::RootRow& row : record.roots) {
                orderLid = std::max(orderLid, row.orderLid);
                // Request ids start at a random seed and may be negative: the
                // newest record's counter is the one in force.
                requestId = row.requestId;
                anyRequestId = true;
                roots[row.id] = row;
            }
            for (const WriteAheadJournal::SplRow& row : record.spls)
                spls[{row.accId, row.tradeCode, row.posDirection, row.hedgeType}] = row;
        }
    }
    if (roots.empty() && spls.empty()) {
        journal_->removeLeft(files);
        return;
    }
    if (!begin()) {
        VXLOG_ERR("journal: not replayed, the database is busy; kept for the next start");
        return;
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
        return;
    }
    if (!commit()) return;
    VXLOG_INFO("journal: {} root orders and {} watchers replayed from {} files", roots.size(), spls.size(),
               files.size());
    journal_->removeLeft(files);
}
