/*
 * Wraps one prepared SQLite statement at a time on a connection supplied from outside. The usual
 * order is load, bind, step, then the getters, with reset before the statement runs again.
 * m_result holds the code of the latest engine call and doubles as the row marker: the getters
 * work only while it is SQLITE_ROW, so a load, bind or reset takes the row away until the next
 * step. Calls made out of order give false or an empty value and write an assertion record, except
 * step, which returns SQLITE_MISUSE.
 */
#include "VXUtility/Sqlite/DBSqlite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sqlite3.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXSecret.h"

// The connection is borrowed: the destructor finalizes the statement but leaves the connection
// open, so whoever opened it must close it after this object is gone.
DBSqlite::DBSqlite(sqlite3* db) : m_db(db) {}

DBSqlite::~DBSqlite() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

bool DBSqlite::ready() { return m_db && m_stmt; }

// Reading columns of a statement that is not on a row is undefined in the
// engine, so the getters ask for a row as well.
bool DBSqlite::rowReady() { return ready() && m_result == SQLITE_ROW; }

bool DBSqlite::load(const char* sql) {
    // The old statement goes first, even if the new text is then refused, so a failed load leaves
    // nothing to run.
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    if (!m_db || !sql) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_result = sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    // Text holding only blanks or comments prepares with SQLITE_OK but yields no statement, hence
    // the second test.
    if (m_result != SQLITE_OK || !m_stmt) {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        getError("");
        return false;
    }
    return true;
}

int DBSqlite::step() {
    if (!ready()) {
        m_result = SQLITE_MISUSE;
        return m_result;
    }
    m_result = sqlite3_step(m_stmt);
    return m_result;
}

bool DBSqlite::reset() {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // sqlite3_reset repeats the error of the preceding step, so false here can mean that the last
    // run failed rather than the reset itself.
    m_result = sqlite3_reset(m_stmt);
    if (m_result != SQLITE_OK) {
        getError("reset");
        return false;
    }
    return true;
}

bool DBSqlite::checkBind(int rc) {
    // Storing the code replaces any SQLITE_ROW, so columns must be read before the next values are
    // bound.
    m_result = rc;
    if (rc == SQLITE_OK) return true;
    // One operation name for every bound type, as the log readers expect.
    getError("bind int");
    return false;
}

bool DBSqlite::bind(int index, int32_t value) {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Callers count parameters from 0 while SQLite counts them from 1: index 0 binds the first
    // "?". Columns are counted from 0 on both sides, so the getters pass theirs on unchanged.
    return checkBind(sqlite3_bind_int(m_stmt, index + 1, value));
}

bool DBSqlite::bind(int index, bool value) {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    return checkBind(sqlite3_bind_int(m_stmt, index + 1, value ? 1 : 0));
}

bool DBSqlite::bind(int index, double value) {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // SQLite has no NaN value; NULL is bound explicitly, and getDouble reads it back as 0.
    if (std::isnan(value)) return checkBind(sqlite3_bind_null(m_stmt, index + 1));
    return checkBind(sqlite3_bind_double(m_stmt, index + 1, value));
}

bool DBSqlite::bind(int index, const char* utf8) {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // SQLITE_STATIC makes the engine keep the pointer and take no copy, so the text must stay
    // alive and unchanged until it is bound again or the statement is finalized. A null pointer
    // binds NULL.
    return checkBind(sqlite3_bind_text(m_stmt, index + 1, utf8, -1, SQLITE_STATIC));
}

bool DBSqlite::bindSecret(const char* utf8) {
    if (!ready()) {
        VX_ASSERT_FAIL();
        return false;
    }
    const size_t len = utf8 ? std::strlen(utf8) : 0;
    std::string stored(len, '\0');
    VXSecret secret;
    const auto* in = reinterpret_cast<const uint8_t*>(utf8);
    auto* out = reinterpret_cast<uint8_t*>(stored.data());
    for (size_t off = 0; off < len; off += kSecretPiece) {
        // The last piece is whatever remains. getSecret cuts at the same offsets with one VXSecret
        // object as well, and the two loops must stay in step.
        const size_t n = std::min(kSecretPiece, len - off);
        secret.encode(in + off, n, out + off);
    }
    // The place is fixed at the third parameter, matching column 2 in getSecret. Null and empty
    // text are both stored as NULL and come back as an empty string.
    if (len == 0) return checkBind(sqlite3_bind_null(m_stmt, 3));
    // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because `stored` ends with
    // this method.
    return checkBind(
        sqlite3_bind_blob64(m_stmt, 3, stored.data(), stored.size(), SQLITE_TRANSIENT));
}

int32_t DBSqlite::getInt(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return sqlite3_column_int(m_stmt, column);
}

bool DBSqlite::getBool(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return false;
    }
    return sqlite3_column_int(m_stmt, column) != 0;
}

double DBSqlite::getDouble(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return sqlite3_column_double(m_stmt, column);
}

const char* DBSqlite::getText(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return "";
    }
    // The pointer belongs to the statement and is good only until the next step, reset or load, or
    // another conversion of that column; a NULL column gives a null pointer.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
}

int DBSqlite::getLength(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return sqlite3_column_bytes(m_stmt, column);
}

std::wstring DBSqlite::getString(int column) {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text) return {};
    // Asked for after sqlite3_column_text, so that it counts the bytes of the UTF-8 form; the
    // explicit length also keeps text with embedded zeros whole.
    const int len = sqlite3_column_bytes(m_stmt, column);
    return to_wideFromUtf8(std::string_view(text, static_cast<size_t>(len)));
}

std::string DBSqlite::getSecret() {
    if (!rowReady()) {
        VX_ASSERT_FAIL();
        return {};
    }
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, 2));
    const int bytes = sqlite3_column_bytes(m_stmt, 2);
    if (!blob || bytes <= 0) return {};
    const size_t len = static_cast<size_t>(bytes);
    std::string plain(len, '\0');
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    VXSecret secret;
    for (size_t off = 0; off < len; off += kSecretPiece) {
        const size_t n = std::min(kSecretPiece, len - off);
        secret.decode(blob + off, n, out + off);
    }
    return plain;
}

void DBSqlite::getError(const char* operation) {
    VX_ASSERT_FAIL();
    // sqlite3_errmsg describes the connection's most recent call, so this has to run before
    // anything else uses the connection.
    const char* message = m_db ? sqlite3_errmsg(m_db) : "no database connection";
    VXLOG_ERR("{}: {}", operation ? operation : "", message ? message : "");
}
