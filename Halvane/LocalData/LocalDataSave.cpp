// The writers of the write-behind queue. Each writer takes its pending set
// out, writes one row per object in one transaction (a failing row does not
// undo the others) and queues the objects whose row failed again. The early
// write shares their rows but is all or nothing: the user hears whether it
// was taken.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <sqlite3.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/LocalData/RowJson.h"
#include "Halvane/LocalData/WriteAheadJournal.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

// The row's JSON text; a save without one is reported.
template <class Save>
bool jsonOf(Save&& save, std::string& out) {
    if (localdata::rowJson(std::forward<Save>(save), out)) return true;
    VXLOG_ERR("local.db: an object has no JSON form");
    return false;
}

// Steps a bound statement; a result other than done is reported. The
// statement is reset for the next object in any case.
bool stepDone(DBSqlite& stmt, bool bound) {
    bool ok = bound;
    if (ok) {
        ok = stmt.step() == SQLITE_DONE;
        if (!ok) stmt.getError("step");
    }
    stmt.reset();
    return ok;
}

// One rule template's row: its deleted mark, or its JSON.
bool writeRuleRow(DBSqlite& insert, DBSqlite& update, const std::shared_ptr<StoredRule>& r) {
    if (r->isDeleted()) return stepDone(update, update.bind(0, r->getID()));
    std::string json;
    if (!jsonOf([&](JObjMut& obj) { r->save(obj); }, json)) return false;
    return stepDone(insert, insert.bind(0, r->getID()) && insert.bind(1, json.c_str()));
}

// Batches that did not commit everything they took, on this thread: the
// writers of condition orders and templates report nothing, and the fold
// must know whether the records it removes are in the database.
thread_local uint64_t t_batchesFailed = 0;

// Whether a condition order is finished, read under its own lock.
bool finishedOf(const StoredCondition& c) {
    std::shared_lock<std::shared_mutex> lock(c.ruleLock());
    return c.getState() == StoredCondition::kStateStopped;
}

// The record's buffer of the early write, kept per thread.
thread_local std::string t_framedNow;

// The early write's objects as one journal record, with the id counters of
// their kinds; empty when a row has no JSON form.
std::string* journalRecordOf(const LocalData::Now& objects) {
    std::string& framed = t_framedNow;
    framed.clear();
    WriteAheadJournal::Encoder record(framed);
    for (const std::shared_ptr<StoredRule>& r : objects.rules) {
        if (!r) continue;
        record.rule(r->getID(), LocalIds::RuleID.load(), r->isDeleted());
        if (r->isDeleted()) record.jsonText(std::string_view());
        else if (!record.json([&](std::string& out) {
                     return localdata::appendRowJson([&](JObjMut& obj) { r->save(obj); }, out);
                 }))
            return nullptr;
    }
    for (const std::shared_ptr<StoredCondition>& c : objects.conditions) {
        if (!c) continue;
        const bool finished = finishedOf(*c);
        record.condition(c->getID(), c->getTradingDay(), LocalIds::ConditionID.load(),
                         c->getValidity() == StoredCondition::kValidityAlways, finished, c->isDeleted());
        if (!record.json([&](std::string& out) {
                return localdata::appendRowJson([&](JObjMut& obj) { c->save(obj); }, out);
            }))
            return nullptr;
    }
    record.finish();
    return &framed;
}

// Takes `objects` back out of `pending`, leaving the rest queued.
template <class Pending, class Objects>
void unqueue(Pending& pending, const Objects& objects) {
    auto taken = pending.take();
    for (const auto& o : objects) taken.erase(o);
    pending.requeue(taken);
}

// One condition order's row, its state read under its own lock.
bool writeConditionRow(DBSqlite& insert, const std::shared_ptr<StoredCondition>& c) {
    std::string json;
    if (!jsonOf([&](JObjMut& obj) { c->save(obj); }, json)) return false;
    return stepDone(insert, insert.bind(0, c->getID()) && insert.bind(1, c->getTradingDay()) &&
                                insert.bind(2, json.c_str()) &&
                                insert.bind(3, c->getValidity() == StoredCondition::kValidityAlways) &&
                                insert.bind(4, finishedOf(*c)) && insert.bind(5, c->isDeleted()));
}

constexpr const char* kInsertRule = "INSERT OR REPLACE INTO RULES (ID,JSON) VALUES (?,?);";
constexpr const char* kDeleteRule = "UPDATE RULES SET DELETED = TRUE WHERE ID = ?;";
constexpr const char* kInsertCondition =
    "INSERT OR REPLACE INTO CONDITIONS_v1 (ID,TRADINGDAY,JSON,ALWAYS,FINISHED,DELETED) VALUES (?,?,?,?,?,?);";

}  // namespace

bool LocalData::begin() {
    char* message = nullptr;
    // Take the write lock up front, so a busy database fails here and not
    // in the middle of the rows.
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) VXLOG_ERR("local.db: begin failed: {}", message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool LocalData::commit() {
    if (sqlite3_get_autocommit(db_)) return false;  // the engine rolled the batch back
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        VXLOG_ERR("local.db: commit failed: {}", message ? message : sqlite3_errstr(rc));
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

void LocalData::rollback() {
    // After some failures the engine has rolled the transaction back itself.
    if (sqlite3_get_autocommit(db_)) return;
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) VXLOG_ERR("local.db: rollback failed: {}", message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
}

bool LocalData::writeCounter(const char* name, int32_t value) {
    DBSqlite stmt(db_);
    if (!stmt.load("INSERT OR REPLACE INTO PARAMS (NAME, INT0) VALUES (?, ?);")) return false;
    return stepDone(stmt, stmt.bind(0, name) && stmt.bind(1, value));
}

bool LocalData::writeFolded(const char* name, uint64_t generation) {
    // Generations grow by one a save: far from the column's range.
    if (generation > static_cast<uint64_t>(INT32_MAX)) {
        VX_ASSERT_FAIL();
        return false;
    }
    DBSqlite stmt(db_);
    if (!stmt.load("INSERT INTO PARAMS (NAME, INT0) VALUES (?, ?) ON CONFLICT(NAME) DO UPDATE SET INT0 = "
                   "MAX(COALESCE(INT0, 0), excluded.INT0);"))
        return false;
    return stepDone(stmt, stmt.bind(0, name) && stmt.bind(1, static_cast<int32_t>(generation)));
}

uint64_t LocalData::loadFolded(const char* name) {
    DBSqlite stmt(db_);
    if (!stmt.load("SELECT INT0 FROM PARAMS WHERE NAME = ?;") || !stmt.bind(0, name) || stmt.step() != SQLITE_ROW)
        return 0;
    const int32_t value = stmt.getInt(0);
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

template <class Set, class Fn>
bool LocalData::writeRows(const char* writer, const Set& taken,
                          std::vector<typename Set::value_type>& failed, Fn&& writeOne) {
    // Rows of a kind with ids go in id order: a whole day's orders then extend
    // the tables' key indexes at one end, where in the set's order (the
    // objects' addresses) each row lands on a page at random and a batch of
    // tens of thousands outgrows the page cache.
    using Ptr = typename Set::value_type;
    std::vector<const Ptr*> rows;
    rows.reserve(taken.size());
    for (const Ptr& p : taken) rows.push_back(&p);
    if constexpr (requires(const Ptr& p) { p->getID(); }) {
        const auto idOf = [](const Ptr* p) { return *p ? static_cast<int64_t>((*p)->getID()) : INT64_MIN; };
        std::stable_sort(rows.begin(), rows.end(), [&](const Ptr* a, const Ptr* b) { return idOf(a) < idOf(b); });
    }
    for (const Ptr* row : rows) {
        const Ptr& p = *row;
        if (!p) {
            VXLOG_WARN("{}: empty reference", writer);
            VX_ASSERT_FAIL();
            continue;
        }
        if (writeOne(p)) continue;
        // Most failures undo only their own statement; some make the engine
        // give up the whole transaction, and then every row must go again.
        if (sqlite3_get_autocommit(db_)) return false;
        failed.push_back(p);
    }
    return true;
}

// The common frame of a writer: take, begin, write, commit, queue failures
// again. before and after run inside the transaction (counters, statements).
template <class Pending, class Before, class After, class WriteOne>
bool LocalData::runBatch(const char* writer, Pending& pending, Before&& before, After&& after,
                         WriteOne&& writeOne) {
    auto taken = pending.take();
    if (taken.empty()) return true;
    const bool ok = [&] {
        if (!db_) {
            VXLOG_ERR("{}: no database, {} objects not saved", writer, taken.size());
            return false;
        }
        if (!begin()) {
            pending.requeue(taken);
            return false;
        }
        before();
        std::vector<typename decltype(taken)::value_type> failed;
        const bool alive = writeRows(writer, taken, failed, writeOne);
        if (alive) after();
        if (!alive || !commit()) {
            pending.requeue(taken);
            return false;
        }
        if (!failed.empty()) {
            VXLOG_WARN("{}: {} rows failed, queued again", writer, failed.size());
            pending.requeue(failed);
            return false;
        }
        return true;
    }();
    if (!ok) ++t_batchesFailed;
    return ok;
}

void LocalData::saveJournalled_internal() {
    // Records written before the rotation belong to objects queued before
    // it, so the writers below take them all.
    const uint64_t folded = journal_ ? journal_->rotate() : 0;
    const uint64_t failedBefore = t_batchesFailed;
    const bool rootsQueued = orders_.size() != 0, splsQueued = spls_.size() != 0,
               rulesQueued = rules_.size() != 0, conditionsQueued = conditions_.size() != 0;
    const bool orders = saveOrders(folded);
    const bool spls = saveSPLs(folded);
    // The early write's condition orders and templates, journalled too.
    saveRules(folded);
    saveConditions(folded);
    if (folded == 0 || !orders || !spls || t_batchesFailed != failedBefore) return;
    // A writer with nothing queued wrote no mark: earlier saves committed the
    // rows of every record folded here.
    if (!rootsQueued || !splsQueued || !rulesQueued || !conditionsQueued) {
        if (!begin()) return;
        const bool marked = (rootsQueued || writeFolded("WalRootsFolded", folded)) &&
                            (splsQueued || writeFolded("WalSPLsFolded", folded)) &&
                            (rulesQueued || writeFolded("WalRulesFolded", folded)) &&
                            (conditionsQueued || writeFolded("WalConditionsFolded", folded));
        if (!marked) {
            rollback();
            return;
        }
        if (!commit()) return;
    }
    journal_->dropUpTo(folded);
}

bool LocalData::saveOrders(uint64_t foldedJournal) {
    DBSqlite insert(db_), update(db_);
    bool prepared = false;
    bool allWritten = true;
    auto prepare = [&] {
        prepared = insert.load("INSERT OR REPLACE INTO ORDERS (ID,TRADINGDAY,ACCID,JSON) VALUES (?,?,?,?);") &&
                   update.load("UPDATE ORDERS SET DELETED = TRUE WHERE ID =?;");
    };
    return runBatch(
        "LocalData::saveOrders", orders_,
        [&] {
            writeCounter("OrderLID", LocalIds::OrderLID.load());
            writeCounter("RequestID", LocalIds::RequestID.load());
            prepare();
        },
        [&] {
            // A root whose row failed is newer in the journal than here.
            if (foldedJournal != 0 && allWritten) writeFolded("WalRootsFolded", foldedJournal);
        },
        [&](const std::shared_ptr<StoredRootOrder>& o) {
            const bool written = [&] {
                if (!prepared) return false;
                if (o->isMainOrderReleased()) return stepDone(update, update.bind(0, o->getID()));
                std::string json;
                {
                    std::shared_lock<std::shared_mutex> lock(o->rootLock());
                    if (!jsonOf([&](JObjMut& obj) { o->save(obj); }, json)) return false;
                }
                return stepDone(insert, insert.bind(0, o->getID()) && insert.bind(1, currentTradingDay()) &&
                                            insert.bind(2, o->getAccGroupID()) && insert.bind(3, json.c_str()));
            }();
            allWritten = allWritten && written;
            return written;
        });
}

void LocalData::saveArbDPosInfos() {
    DBSqlite insert(db_);
    bool prepared = false;
    runBatch(
        "LocalData::saveArbDPosInfos", arbDPos_,
        [&] {
            writeCounter("ArbDPosID", LocalIds::ArbDPosID.load());
            prepared = insert.load("INSERT OR REPLACE INTO POSITIONS (ID,TRADINGDAY,JSON,DELETED) VALUES (?,?,?,?);");
        },
        [] {}, [&](const std::shared_ptr<StoredArbDPos>& p) {
            if (!prepared) return false;
            std::string json;
            if (!jsonOf([&](JObjMut& obj) { p->save(obj); }, json)) return false;
            bool anyLeg = false;
            for (int i = 0; i < p->getLegCount(); ++i) anyLeg = anyLeg || p->getLegRemainVolume(i) != 0;
            const bool open = p->getRemainVolume() != 0 && anyLeg;
            return stepDone(insert, insert.bind(0, p->getID()) && insert.bind(1, p->getTradingDay()) &&
                                        insert.bind(2, json.c_str()) && insert.bind(3, !open));
        });
}

void LocalData::saveRules(uint64_t foldedJournal) {
    DBSqlite insert(db_), update(db_);
    bool prepared = false;
    bool allWritten = true;
    runBatch(
        "LocalData::saveRules", rules_,
        [&] {
            writeCounter("RuleID", LocalIds::RuleID.load());
            prepared = insert.load(kInsertRule) && update.load(kDeleteRule);
        },
        [&] {
            if (foldedJournal != 0 && allWritten) writeFolded("WalRulesFolded", foldedJournal);
        },
        [&](const std::shared_ptr<StoredRule>& r) {
            const bool written = prepared && writeRuleRow(insert, update, r);
            allWritten = allWritten && written;
            return written;
        });
}

void LocalData::saveArbCodes() {
    // Without a database the spreads stay pending for a later save.
    if (!db_) {
        VX_ASSERT_FAIL();
        return;
    }
    DBSqlite insert(db_), update(db_);
    bool prepared = false;
    runBatch(
        "LocalData::saveArbCodes", arbCodes_,
        [&] {
            prepared = insert.load("INSERT OR REPLACE INTO ARBCODES (ID,JSON) VALUES (?,?);") &&
                       update.load("UPDATE ARBCODES SET DELETED = TRUE WHERE ID =?;");
        },
        [&] { writeCounter("ArbCodeID", static_cast<int32_t>(LocalIds::ArbCodeID.load())); },
        [&](const std::shared_ptr<ArbCodeInfo>& a) {
            if (!prepared) return false;
            const auto id = static_cast<int32_t>(a->getId());
            if (a->isDeleted()) return stepDone(update, update.bind(0, id));
            std::string json;
            if (!jsonOf([&](JObjMut& obj) { a->save(obj); }, json)) return false;
            return stepDone(insert, insert.bind(0, id) && insert.bind(1, json.c_str()));
        });
}

void LocalData::saveBlocks() {
    if (!db_) return;  // the blocks stay pending
    DBSqlite insert(db_), update(db_);
    bool prepared = false;
    runBatch(
        "LocalData::saveBlocks", blocks_,
        [&] {
            prepared = insert.load("INSERT OR REPLACE INTO BLOCKS (ID,NAME,TYPE,JSON) VALUES (?,?,?,?);") &&
                       update.load("UPDATE BLOCKS SET DELETED = TRUE WHERE ID =?;");
        },
        [&] { writeCounter("BlockID", LocalIds::BlockID.load()); }, [&](const std::shared_ptr<StoredBlock>& b) {
            if (!prepared) return false;
            if (b->isDeleted()) return stepDone(update, update.bind(0, b->getID()));
            std::string json;
            if (!jsonOf([&](JObjMut& obj) { b->toJson(obj); }, json)) return false;
            const std::string name = to_utf8String(b->getName());
            return stepDone(insert, insert.bind(0, b->getID()) && insert.bind(1, name.c_str()) &&
                                        insert.bind(2, static_cast<int32_t>(b->getBlockType())) &&
                                        insert.bind(3, json.c_str()));
        });
}

void LocalData::saveConditions(uint64_t foldedJournal) {
    DBSqlite insert(db_);
    bool prepared = false;
    bool allWritten = true;
    runBatch(
        "LocalData::saveConditions", conditions_,
        [&] {
            writeCounter("ConditionID", LocalIds::ConditionID.load());
            prepared = insert.load(kInsertCondition);
        },
        [&] {
            if (foldedJournal != 0 && allWritten) writeFolded("WalConditionsFolded", foldedJournal);
        },
        [&](const std::shared_ptr<StoredCondition>& c) {
            const bool written = prepared && writeConditionRow(insert, c);
            allWritten = allWritten && written;
            return written;
        });
}

bool LocalData::saveSPLs(uint64_t foldedJournal) {
    DBSqlite insert(db_);
    bool prepared = false;
    bool allWritten = true;
    return runBatch(
        "LocalData::saveSPLs", spls_,
        [&] {
            prepared = insert.load("INSERT OR REPLACE INTO STOP_PROFIT_LOSS (ACCID,TRADECODE,POSDIRTYPE,HEDGETYPE,JSON,DELETED) VALUES (?,?,?,?,?,?);");
        },
        [&] {
            if (foldedJournal != 0 && allWritten) writeFolded("WalSPLsFolded", foldedJournal);
        },
        [&](const std::shared_ptr<StoredSPL>& s) {
            const bool written = [&] {
                if (!prepared) return false;
                std::string json;
                if (!jsonOf([&](JObjMut& obj) { s->save(obj); }, json)) return false;
                const std::string code = s->getTradeCode();
                return stepDone(insert, insert.bind(0, s->getAccID()) && insert.bind(1, code.c_str()) &&
                                            insert.bind(2, static_cast<int32_t>(s->getPosDirection())) &&
                                            insert.bind(3, static_cast<int32_t>(s->getHedgeType())) &&
                                            insert.bind(4, json.c_str()) && insert.bind(5, s->isDeleted()));
            }();
            allWritten = allWritten && written;
            return written;
        });
}

void LocalData::saveAccs() {
    auto accs = accs_.take();
    auto removedAccs = delAccs_.take();
    auto groups = groups_.take();
    auto removedGroups = delGroups_.take();
    const bool defChanged = defAccChanged_.exchange(false);
    if (accs.empty() && removedAccs.empty() && groups.empty() && removedGroups.empty() && !defChanged)
        return;
    if (!db_) {
        VXLOG_ERR("LocalData::saveAccs: no database, accounts not saved");
        return;
    }
    auto requeueAll = [&] {
        accs_.requeue(accs);
        delAccs_.requeue(removedAccs);
        groups_.requeue(groups);
        delGroups_.requeue(removedGroups);
        if (defChanged) defAccChanged_.store(true);
    };
    if (!begin()) {
        requeueAll();
        return;
    }
    DBSqlite insAcc(db_), delAcc(db_), insGroup(db_), delGroup(db_);
    const bool prepared =
        insAcc.load("INSERT OR REPLACE INTO ACCOUNTS (ID,USERID,PASSWORD,NICKNAME,TRADESERVER,DISABLE,MULTIPLE,SCALE,GROUPID) VALUES (?,?,?,?,?,?,?,?,?);") &&
        delAcc.load("UPDATE ACCOUNTS SET DELETED = TRUE WHERE ID = ?") &&
        insGroup.load("INSERT OR REPLACE INTO GROUPS (ID,NAME,MULTIPLE) VALUES (?,?,?);") &&
        delGroup.load("UPDATE GROUPS SET DELETED = TRUE WHERE ID = ?");

    auto writeAcc = [&](const std::shared_ptr<StoredAccount>& a) {
        if (!prepared) return false;
        StoredAccount::Password masked;
        std::wstring server;
        std::shared_ptr<StoredGroup> group;
        {
            std::shared_lock<std::shared_mutex> lock(a->accLock());
            masked = a->getMaskedPassword();
            server = a->getTradeServerName();
            group = a->getGroup();
        }
        StoredAccount::Password::Plain password(masked);
        const std::string userId = a->getUserID();
        const std::string nick = to_utf8String(a->getNickName());
        const std::string serverName = to_utf8String(server);
        // The multiple is a real (1.5 stays 1.5). Neither real may bind as
        // NULL: the columns refuse it and the whole row would not be saved.
        const double multiple = usableMultiple(a->getID(), a->getMultiple(), "written");
        double scale = a->getScale();
        if (!std::isfinite(scale)) {
            VXLOG_WARN("local.db: account {} has the scale {}; 1 is written", a->getID(), scale);
            scale = 1.0;
        }
        const bool bound = insAcc.bind(0, a->getID()) && insAcc.bind(1, userId.c_str()) &&
                           insAcc.bindSecret(password.c_str()) && insAcc.bind(3, nick.c_str()) &&
                           insAcc.bind(4, serverName.c_str()) && insAcc.bind(5, a->isDisabled()) &&
                           insAcc.bind(6, multiple) && insAcc.bind(7, scale) &&
                           insAcc.bind(8, group ? group->getID() : 0);
        const bool ok = stepDone(insAcc, bound);
        password.wipe();
        return ok;
    };
    auto markAcc = [&](const std::shared_ptr<StoredAccount>& a) {
        return prepared && stepDone(delAcc, delAcc.bind(0, a->getID()));
    };
    auto writeGroup = [&](const std::shared_ptr<StoredGroup>& g) {
        if (!prepared) return false;
        const std::string name = to_utf8String(g->getName());
        return stepDone(insGroup, insGroup.bind(0, g->getID()) && insGroup.bind(1, name.c_str()) &&
                                      insGroup.bind(2, g->isMultipleVolume()));
    };
    auto markGroup = [&](const std::shared_ptr<StoredGroup>& g) {
        return prepared && stepDone(delGroup, delGroup.bind(0, g->getID()));
    };

    std::vector<std::shared_ptr<StoredAccount>> failedAccs, failedDelAccs;
    std::vector<std::shared_ptr<StoredGroup>> failedGroups, failedDelGroups;
    // Removed accounts after changed ones: an account both changed and removed ends deleted.
    bool alive = writeRows("LocalData::saveAccs", accs, failedAccs, writeAcc) &&
                 writeRows("LocalData::saveAccs", removedAccs, failedDelAccs, markAcc) &&
                 writeRows("LocalData::saveAccs", groups, failedGroups, writeGroup) &&
                 writeRows("LocalData::saveAccs", removedGroups, failedDelGroups, markGroup);
    if (alive) {
        writeCounter("AccID", LocalIds::AccID.load());
        const auto h = hooks();
        if (h->defaultSelection) {
            const auto [kind, id] = h->defaultSelection();
            DBSqlite def(db_);
            if (def.load("INSERT OR REPLACE INTO PARAMS (NAME, INT0, INT1) VALUES ('DefAccID', ?, ?);"))
                stepDone(def, def.bind(0, kind) && def.bind(1, id));
        }
    }
    if (!alive || !commit()) {
        requeueAll();
        return;
    }
    accs_.requeue(failedAccs);
    delAccs_.requeue(failedDelAccs);
    groups_.requeue(failedGroups);
    delGroups_.requeue(failedDelGroups);
}

bool LocalData::saveNow(const Now& objects) {
    if (objects.conditions.empty() && objects.rules.empty()) return true;
    // Written ahead as an order's tree is: one record handed to the system
    // (a kill after it keeps the objects), the rows folded in by the early
    // write on the store's timer thread. Queued before the record, so that
    // a fold that removes the record takes them.
    const bool queued = journal_ && journal_->isOpen();
    if (queued) {
        for (const auto& c : objects.conditions)
            if (c) conditions_.add(c);
        for (const auto& r : objects.rules)
            if (r) rules_.add(r);
        if (std::string* framed = journalRecordOf(objects); framed && journal_->append(*framed)) {
            armSoonTimer();
            return true;
        }
        VXLOG_WARN("LocalData::saveNow: not journalled; {} objects written at once",
                   objects.conditions.size() + objects.rules.size());
    }
    std::lock_guard<std::mutex> guard(saveMutex_);
    // Not written: taken back out, as if never queued (a fold that took them
    // meanwhile may have written them, which only a failing database after
    // a failing journal can make differ from what the caller is told).
    const auto unqueueAll = [&] {
        if (!queued) return;
        unqueue(conditions_, objects.conditions);
        unqueue(rules_, objects.rules);
    };
    if (!db_) {
        VXLOG_ERR("LocalData::saveNow: no database, {} objects not saved",
                  objects.conditions.size() + objects.rules.size());
        unqueueAll();
        return false;
    }
    if (!begin()) {
        unqueueAll();
        return false;
    }
    // Any failure undoes the whole write: what the user hears is all or nothing.
    bool ok = true;
    if (!objects.rules.empty()) {
        DBSqlite insert(db_), update(db_);
        ok = writeCounter("RuleID", LocalIds::RuleID.load()) && insert.load(kInsertRule) && update.load(kDeleteRule);
        for (auto it = objects.rules.begin(); ok && it != objects.rules.end(); ++it) {
            if (*it) ok = writeRuleRow(insert, update, *it);
            else VX_ASSERT_FAIL();
        }
    }
    if (ok && !objects.conditions.empty()) {
        DBSqlite insert(db_);
        ok = writeCounter("ConditionID", LocalIds::ConditionID.load()) && insert.load(kInsertCondition);
        for (auto it = objects.conditions.begin(); ok && it != objects.conditions.end(); ++it) {
            if (*it) ok = writeConditionRow(insert, *it);
            else VX_ASSERT_FAIL();
        }
    }
    if (!ok) {
        VXLOG_ERR("LocalData::saveNow: a row failed, nothing of {} objects written",
                  objects.conditions.size() + objects.rules.size());
        rollback();
        unqueueAll();
        return false;
    }
    if (commit()) return true;
    unqueueAll();
    return false;
}
