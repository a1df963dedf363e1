#pragma once
// The user's "Global.json" as a mutable document plus a table of loose root
// settings that windows read and change at run time. Each entry keeps the
// value read from the file and the value set by the program; saving writes back
// only the entries whose two values differ, then the whole document.

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Halvane/Configure/Varient.h"
#include "VXUtility/Json/JDoc.h"

class JConfigGlobal {
public:
    static constexpr const char* kFileName = "Global.json";

    JConfigGlobal() = default;
    JConfigGlobal(const JConfigGlobal&) = delete;
    JConfigGlobal& operator=(const JConfigGlobal&) = delete;

    // The document; its "Trade" subtree is guarded by the trade settings lock
    // of Configs, not by this table's lock.
    JDocMut& doc() { return m_doc; }
    const JDocMut& doc() const { return m_doc; }

    // The current value when set, else the value in the file, else the
    // default; a value of another type gives the default and a record.
    bool getBool(const char* key, bool def);
    int32_t getInt(const char* key, int32_t def);
    std::wstring getStr(const char* key, std::wstring_view def);

    // Sets the current value; the file changes at the next save.
    void setBool(const char* key, bool value);
    void setInt(const char* key, int32_t value);
    void setStr(const char* key, std::wstring_view value);

    // Writes the changed entries into the document and the document as
    // "Global.json" into the folder (through a temporary file).
    bool save(const char* folder);

private:
    struct Entry {
        Varient stored;
        Varient current;
    };
    using Table = std::map<std::string, Entry, std::less<>>;

    // The entry of the key, created from the document on first use; runs fn
    // on it under the shared or exclusive lock.
    template <class Fn>
    auto read(const char* key, Fn&& fn);
    // The entry of the key under the exclusive lock, created empty when missing.
    Entry& entryForWriteUnsafe(const char* key);
    void writeEntryUnsafe(const std::string& key, const Entry& entry);

    JDocMut m_doc;
    std::shared_mutex m_lock;
    Table m_table;
};
