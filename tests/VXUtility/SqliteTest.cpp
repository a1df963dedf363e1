/*
 * Runs the DBSqlite statement wrapper against a private in-memory database that the fixture opens
 * for each test. Rows are written through one statement object and read back through another,
 * following load, bind, step and then reset or the getters. Secrets are also read with the plain
 * sqlite3 API to compare the stored bytes. The misuse tests count recorded asserts and check the
 * neutral values that come back.
 */
#include "VXUtility/Sqlite/DBSqlite.h"

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Include/VXSecret.h"
#include "support/TestSupport.h"

namespace {

using vxtest::LogCapture;

class DBSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(m_db, "CREATE TABLE T(ID INTEGER, NAME TEXT, PWD BLOB, X REAL, B INTEGER)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // Runs after the test body's locals are gone. sqlite3_close refuses with SQLITE_BUSY while a
    // statement is unfinalized, so a raw statement has to be finalized in the body.
    void TearDown() override { sqlite3_close(m_db); }

    // Placeholders count from 0 here, unlike sqlite3's own binding calls. bindSecret takes no
    // index, so PWD stays the last placeholder. A null `secret` is allowed.
    void insertSecret(int id, const char* secret) {
        DBSqlite st(m_db);
        ASSERT_TRUE(st.load("INSERT INTO T(ID, NAME, PWD) VALUES(?, ?, ?)"));
        EXPECT_TRUE(st.bind(0, id));
        EXPECT_TRUE(st.bind(1, "acc"));
        EXPECT_TRUE(st.bindSecret(secret));
        EXPECT_EQ(st.step(), SQLITE_DONE);
    }

    sqlite3* m_db = nullptr;
};

}  // namespace

TEST_F(DBSqliteTest, SecretOf3000BytesComesBackEqualAndIsStoredScrambled) {
    std::mt19937 gen(3);
    std::string secret(3000, '\0');
    // Characters run from '!' (33) to 'z' (122), so no NUL cuts the text short when it is passed
    // as a C string. The fixed seed gives the same secret on every run.
    for (auto& c : secret) c = static_cast<char>('!' + gen() % 90);
    insertSecret(1, secret.c_str());

    DBSqlite st(m_db);
    ASSERT_TRUE(st.load("SELECT ID, NAME, PWD FROM T WHERE ID = ?"));
    st.bind(0, 1);
    ASSERT_EQ(st.step(), SQLITE_ROW);
    // Scrambling keeps the length: 3000 characters in, 3000 bytes stored.
    EXPECT_EQ(st.getLength(2), 3000);
    EXPECT_EQ(st.getSecret(), secret);

    // The blob on disk is the scrambled form, one stream over all three pieces.
    std::string expected(secret.size(), '\0');
    VXSecret().encode(reinterpret_cast<const uint8_t*>(secret.data()), secret.size(),
                      reinterpret_cast<uint8_t*>(expected.data()));
    // A raw statement bypasses getSecret, which would hand back the decoded text.
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, "SELECT PWD FROM T WHERE ID = 1", -1, &raw, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    // Copied before the finalize below, which ends the life of the column's memory.
    std::string blob(static_cast<const char*>(sqlite3_column_blob(raw, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(raw, 0)));
    sqlite3_finalize(raw);
    EXPECT_EQ(blob, expected);
}

// An empty and a null secret must be indistinguishable once stored: both rows hold SQL NULL, not a
// blob of length zero.
TEST_F(DBSqliteTest, EmptySecretStoresNullAndReadsEmpty) {
    insertSecret(2, "");
    insertSecret(3, nullptr);
    DBSqlite st(m_db);
    ASSERT_TRUE(st.load("SELECT ID, PWD IS NULL, PWD FROM T ORDER BY ID"));
    for (int id : {2, 3}) {
        ASSERT_EQ(st.step(), SQLITE_ROW);
        EXPECT_EQ(st.getInt(0), id);
        EXPECT_TRUE(st.getBool(1));
        EXPECT_EQ(st.getSecret(), "");
    }
    EXPECT_EQ(st.step(), SQLITE_DONE);
}

TEST_F(DBSqliteTest, WritesRowsWithResetAndReadsEveryType) {
    {
        DBSqlite st(m_db);
        ASSERT_TRUE(st.load("INSERT INTO T(ID, NAME, X, B) VALUES(?, ?, ?, ?)"));
        const struct {
            int id;
            const char* name;
            double x;
            bool b;
        } rows[] = {{1, "甲", 1.5, true}, {2, nullptr, NAN, false}};
        // One prepared statement serves both rows. Without the reset, the second round could not
        // bind, as SQLite refuses new values on a statement that has been stepped.
        for (const auto& r : rows) {
            EXPECT_TRUE(st.bind(0, r.id));
            EXPECT_TRUE(st.bind(1, r.name));
            EXPECT_TRUE(st.bind(2, r.x));
            EXPECT_TRUE(st.bind(3, r.b));
            EXPECT_EQ(st.step(), SQLITE_DONE);
            EXPECT_TRUE(st.reset());
        }
    }
    DBSqlite st(m_db);
    ASSERT_TRUE(st.load("SELECT ID, NAME, X, B, X IS NULL FROM T ORDER BY ID"));
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.getInt(0), 1);
    EXPECT_STREQ(st.getText(1), "甲");
    EXPECT_EQ(st.getString(1), L"甲");
    // The length is in UTF-8 bytes, so this single character counts as 3.
    EXPECT_EQ(st.getLength(1), 3);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 1.5);
    EXPECT_TRUE(st.getBool(3));
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.getText(1), nullptr);  // NULL is an absent text
    EXPECT_EQ(st.getString(1), L"");
    EXPECT_FALSE(st.getBool(3));
    EXPECT_TRUE(st.getBool(4));  // NaN was bound as NULL
    EXPECT_EQ(st.step(), SQLITE_DONE);
}

TEST_F(DBSqliteTest, SyntaxErrorGivesTheEngineMessageAndLaterCallsFailSafely) {
    DBSqlite st(m_db);
    {
        LogCapture log;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(st.load("SELEC ID FROM T"));
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_NE(log.text().find(": near \"SELEC\": syntax error"), std::string::npos) << log.text();
    }
    EXPECT_FALSE(st.isLoaded());
    // The count runs on through the block: 3 for the refused bind, bindSecret and reset, then 3
    // more by the last getter, 6 in total.
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(st.bind(0, 1));
    EXPECT_FALSE(st.bindSecret("x"));
    EXPECT_FALSE(st.reset());
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(st.step(), SQLITE_MISUSE);
    EXPECT_EQ(st.lastResult(), SQLITE_MISUSE);
    EXPECT_EQ(st.getInt(0), 0);
    // Without a statement the text is "", whereas a NULL column in a real row gives nullptr.
    EXPECT_STREQ(st.getText(0), "");
    EXPECT_EQ(st.getSecret(), "");
    EXPECT_EQ(asserts.delta(), 6u);
}

TEST_F(DBSqliteTest, FailedBindsAndGettersWithoutRowAreRecordedNotFatal) {
    DBSqlite st(m_db);
    ASSERT_TRUE(st.load("SELECT ID FROM T WHERE ID = ?"));
    {
        LogCapture log;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(st.bind(5, 1.0));  // no such parameter
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_NE(log.text().find("bind int: "), std::string::npos) << log.text();
    }
    vxtest::AssertCounter asserts;
    EXPECT_EQ(st.getInt(0), 0);  // not stepped yet: no row to read
    // The unbound parameter is NULL and the table is empty, so the first step already ends the
    // query.
    EXPECT_EQ(st.step(), SQLITE_DONE);
    EXPECT_EQ(st.getDouble(0), 0);  // past the last row
    EXPECT_EQ(asserts.delta(), 2u);

    DBSqlite none(nullptr);
    vxtest::AssertCounter noDb;
    EXPECT_FALSE(none.load("SELECT 1"));
    EXPECT_EQ(noDb.delta(), 1u);
}
