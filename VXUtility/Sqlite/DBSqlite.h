#pragma once
// One prepared statement on a connection its owner has opened. Engine failures
// become diagnostic records and default results, never exceptions. Parameter
// and column indexes start at 0. One column may hold a scrambled secret text
// stored as a blob: bindSecret() writes parameter 3, getSecret() reads column 2.

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class DBSqlite {
public:
    // Pieces in which secret values run through the scrambler.
    static constexpr size_t kSecretPiece = 1024;

    explicit DBSqlite(sqlite3* db);
    ~DBSqlite();
    DBSqlite(const DBSqlite&) = delete;
    DBSqlite& operator=(const DBSqlite&) = delete;

    // Prepares the statement (a previous one is finalized first); false, with
    // records, when there is no connection or the SQL does not prepare.
    bool load(const char* sql);
    bool isLoaded() const { return m_stmt != nullptr; }

    // One step; the engine's result (100 row, 101 done) is kept and returned.
    int step();
    bool reset();

    // Binds at index + 1. A text is not copied: it must live until the step.
    bool bind(int index, int32_t value);
    bool bind(int index, bool value);
    bool bind(int index, double value);  // NaN binds NULL
    bool bind(int index, const char* utf8);
    // Scrambles the text and binds it as a blob to the third parameter; an
    // empty text binds NULL.
    bool bindSecret(const char* utf8);

    // Column getters read the current row; without one they write an "assert"
    // record and give the default.
    int32_t getInt(int column);
    bool getBool(int column);
    double getDouble(int column);
    // Owned by the engine until the next step or reset; NULL gives nullptr.
    const char* getText(int column);
    int getLength(int column);
    std::wstring getString(int column);
    // The unscrambled bytes of column 2; NULL gives an empty result.
    std::string getSecret();

    // Writes an "assert" record and the error record "{op}: {engine message}".
    void getError(const char* operation);

    // The engine's result code of the last operation.
    int lastResult() const { return m_result; }

private:
    bool ready();     // connection and statement present
    bool rowReady();  // plus a row to read
    bool checkBind(int rc);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_result = 0;
};
