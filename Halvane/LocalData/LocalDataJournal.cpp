// The store's side of the write-ahead journal: the record made on the
// sending thread and the replay at start-up (the save folds the journal, in
// LocalDataSave.cpp).

#include <algorithm>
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

// The record's buffer is kept per thread: the sending path allocates nothing
// for it once it has grown to a tree's size.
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
    std::string& framed = t_framed;
    framed.clear();
    WriteAheadJournal::Encoder record(framed);
    record.root(root->getID(), root->getAccGroupID(), currentTradingDay(), LocalIds::OrderLID.load(),
                LocalIds::RequestID.load());
    // The caller holds the root's lock exclusively: the save reads it as is.
    if (!record.json([&](std::string& out) {
            return localdata::appendRowJson([&](JObjMut& obj) { root->save(obj); }, out);
        })) {
        VXLOG_ERR("journal: root order {} has no JSON form", root->getID());
        return false;
    }
    if (spl) {
        record.spl(spl->getAccID(), spl->getTradeCode(), spl->getPosDirection(), spl->getHedgeType(),
                   spl->isDeleted());
        if (!record.json([&](std::string& out) {
                return localdata::appendRowJson([&](JObjMut& obj) { spl->save(obj); }, out);
            })) {
            VXLOG_ERR("journal: a watcher of {} has no JSON form", spl->getTradeCode());
            return false;
        }
    }
    record.finish();
    return journal_->append(framed);
}

uint64_t LocalData::replayJournal() {
    // Files up to these generations were folded by a save that committed
    // but was killed before it removed them: the rows are newer than theirs.
    const uint64_t rootsFolded = loadFolded("WalRootsFolded"), splsFolded = loadFolded("WalSPLsFolded"),
                   conditionsFolded = loadFolded("WalConditionsFolded"), rulesFolded = loadFolded("WalRulesFolded");
    const uint64_t folded = std::max({rootsFolded, splsFolded, conditionsFolded, rulesFolded});
    const std::vector<WriteAheadJournal::LeftFile> files = journal_->readLeft();
    if (files.empty()) return folded;
    // The newest row of each object, in record order.
    std::map<int32_t, WriteAheadJournal::RootRow> roots;
    std::map<std::tuple<int32_t, std::string, char, char>, WriteAheadJournal::SplRow> spls;
    std::map<int32_t, WriteAheadJournal::ConditionRow> conditions;
    std::map<int32_t, WriteAheadJournal::RuleRow> rules;
    int32_t orderLid = 0, requestId = 0, conditionId = 0, ruleId = 0;
    bool anyRequestId = false;
    size_t stale = 0;
    for (const WriteAheadJournal::LeftFile& file : files) {
        if (!file.parsed.problem.empty()) {
            VXLOG_WARN("journal {}: {}; {} records before it are taken", file.path, file.parsed.problem,
                       file.parsed.records.size());
        }
        // Rows of a kind from a file up to its mark are older than the
        // database's, and so are their counters: counted, not taken.
        const auto take = [&stale, &file](uint64_t folded, const auto& rows, auto&& keep) {
            if (file.generation <= folded) {
                stale += rows.size();
                return;
            }
            for (const auto& row : rows) keep(row);
        };
        for (const WriteAheadJournal::Record& record : file.parsed.records) {
            take(rootsFolded, record.roots, [&](const WriteAheadJournal::RootRow& row) {
                orderLid = std::max(orderLid, row.orderLid);
                // Request ids start at a random seed and may be negative: the
                // newest record's counter is the one in force.
                requestId = row.requestId;
                anyRequestId = true;
                roots[row.id] = row;
            });
            take(splsFolded, record.spls, [&](const WriteAheadJournal::SplRow& row) {
                spls[{row.accId, row.tradeCode, row.posDirection, row.hedgeType}] = row;
            });
            take(conditionsFolded, record.conditions, [&](const WriteAheadJournal::ConditionRow& row) {
                conditionId = std::max(conditionId, row.counter);
                conditions[row.id] = row;
            });
            take(rulesFolded, record.rules, [&](const WriteAheadJournal::RuleRow& row) {
                ruleId = std::max(ruleId, row.counter);
                rules[row.id] = row;
            });
        }
    }
    if (stale != 0) VXLOG_INFO("journal: {} rows older than the database's left out", stale);
    if (roots.empty() && spls.empty() && conditions.empty() && rules.empty()) {
        journal_->removeLeft(files);
        return folded;
    }
    if (!begin()) {
        VXLOG_ERR("journal: not replayed, the database is busy; kept for the next start");
        return folded;
    }
    DBSqlite insertOrder(db_), insertSpl(db_), insertCondition(db_), insertRule(db_), deleteRule(db_), counter(db_);
    bool ok = insertOrder.load("INSERT OR REPLACE INTO ORDERS (ID,TRADINGDAY,ACCID,JSON) VALUES (?,?,?,?);") &&
              insertSpl.load("INSERT OR REPLACE INTO STOP_PROFIT_LOSS (ACCID,TRADECODE,POSDIRTYPE,HEDGETYPE,JSON,DELETED) VALUES (?,?,?,?,?,?);") &&
              insertCondition.load("INSERT OR REPLACE INTO CONDITIONS_v1 (ID,TRADINGDAY,JSON,ALWAYS,FINISHED,DELETED) VALUES (?,?,?,?,?,?);") &&
              insertRule.load("INSERT OR REPLACE INTO RULES (ID,JSON) VALUES (?,?);") &&
              deleteRule.load("UPDATE RULES SET DELETED = TRUE WHERE ID = ?;") &&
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
    for (auto it = conditions.begin(); ok && it != conditions.end(); ++it) {
        const WriteAheadJournal::ConditionRow& row = it->second;
        ok = insertCondition.bind(0, row.id) && insertCondition.bind(1, row.tradingDay) &&
             insertCondition.bind(2, row.json.c_str()) && insertCondition.bind(3, row.always) &&
             insertCondition.bind(4, row.finished) && insertCondition.bind(5, row.deleted) &&
             insertCondition.step() == SQLITE_DONE;
        insertCondition.reset();
    }
    for (auto it = rules.begin(); ok && it != rules.end(); ++it) {
        const WriteAheadJournal::RuleRow& row = it->second;
        DBSqlite& statement = row.deleted ? deleteRule : insertRule;
        ok = statement.bind(0, row.id) && (row.deleted || statement.bind(1, row.json.c_str())) &&
             statement.step() == SQLITE_DONE;
        statement.reset();
    }
    // The counters never go back: ids handed out before the kill stay taken.
    const auto raise = [&](const char* name, int32_t value, bool atLeast) {
        ok = counter.bind(0, name) && counter.bind(1, value) && counter.bind(2, atLeast) &&
             counter.step() == SQLITE_DONE;
        counter.reset();
    };
    if (ok && !roots.empty()) raise("OrderLID", orderLid, true);
    if (ok && anyRequestId) raise("RequestID", requestId, false);
    if (ok && !conditions.empty()) raise("ConditionID", conditionId, true);
    if (ok && !rules.empty()) raise("RuleID", ruleId, true);
    if (!ok) {
        VXLOG_ERR("journal: a row failed, nothing replayed; kept for the next start");
        rollback();
        return folded;
    }
    if (!commit()) return folded;
    VXLOG_INFO("journal: {} root orders, {} watchers, {} condition orders and {} rule templates replayed from {} "
               "files",
               roots.size(), spls.size(), conditions.size(), rules.size(), files.size());
    journal_->removeLeft(files);
    return folded;
}
