#pragma once
// A store in a temporary account folder and a second, raw look at its file.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/VXTiming.h"
#include "support/TestSupport.h"

namespace ldtest {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timing = TimingProfile::getInstance();
        TimingProfile::getInstance().localDataBusyTimeout = std::chrono::milliseconds(50);
        setTradingDaySource([] { return 20240102; });
    }
    // A case may shorten other periods too (the save timer's): the next case
    // of the process starts from the profile as it was.
    void TearDown() override {
        setTradingDaySource(nullptr);
        TimingProfile::getInstance() = m_timing;
    }

    std::wstring folder() const { return to_wide(dir.str()); }
    std::string dbPath() const { return (dir / "local.db").string(); }
    std::unique_ptr<LocalData> open() { return std::make_unique<LocalData>(folder()); }

    // One integer of a query on a separate connection; -1 without a row.
    int64_t queryInt(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        int64_t v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
    double queryReal(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        double v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
    void rawExec(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }

    vxtest::TempDir dir;

private:
    TimingProfile m_timing;
};

}  // namespace ldtest
