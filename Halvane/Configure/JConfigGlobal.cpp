/*
 * Answers typed lookups of root settings from a table filled on demand from the JSON document, and
 * merges changed entries back on save. The first read of a key copies its member into the table;
 * later reads and the setters touch the table alone. The getters pass a small function to one
 * common lookup, which runs it while the lock is held. That lock guards the entries, not the
 * document, so saving belongs on the UI thread with the other document changes.
 */
#include "Halvane/Configure/JConfigGlobal.h"

#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// The value a reader sees: the program's value, else the file's; null for none.
const Varient* chosen(const Varient& stored, const Varient& current) {
    if (!current.isEmpty()) return &current;
    if (!stored.isEmpty()) return &stored;
    return nullptr;
}

}  // namespace

// Tries the shared lock first, so a key already in the table needs no exclusive one. A key the
// document lacks is entered as well, and later reads then skip the document.
template <class Fn>
auto JConfigGlobal::read(const char* key, Fn&& fn) {
    if (!key) {
        VX_ASSERT_FAIL();
        key = "";
    }
    {
        std::shared_lock lock(m_lock);
        auto it = m_table.find(std::string_view(key));
        if (it != m_table.end()) return fn(chosen(it->second.stored, it->second.current));
    }
    // Looked up without the table lock: the document is only changed by save
    // and by the "Trade" writers, on the UI thread.
    JsonMutBase member = m_doc.hasDocument() ? m_doc.get(key) : JsonMutBase();
    std::unique_lock lock(m_lock);
    auto it = m_table.find(std::string_view(key));
    // Another thread may have entered the key while no lock was held. Its entry stands, because it
    // may already carry a value set by the program.
    if (it == m_table.end()) {
        it = m_table.try_emplace(key).first;
        it->second.stored.setJValue(member);
    }
    return fn(chosen(it->second.stored, it->second.current));
}

bool JConfigGlobal::getBool(const char* key, bool def) {
    return read(key, [def](const Varient* v) {
        if (!v) return def;
        if (v->type() != Varient::kBool) {
            VX_ASSERT_FAIL();
            return def;
        }
        return v->toBool();
    });
}

int32_t JConfigGlobal::getInt(const char* key, int32_t def) {
    return read(key, [def](const Varient* v) {
        if (!v) return def;
        if (v->type() != Varient::kInt) {
            VX_ASSERT_FAIL();
            return def;
        }
        return v->toInt();
    });
}

std::wstring JConfigGlobal::getStr(const char* key, std::wstring_view def) {
    // The text is copied into the result inside the function, because the pointer belongs to the
    // entry and a writer could replace it once the lock is released.
    return read(key, [def](const Varient* v) {
        const wchar_t* text = nullptr;
        if (v) {
            if (v->type() == Varient::kText) {
                text = v->toStrUnicode();
            } else {
                VX_ASSERT_FAIL();
            }
        }
        return text ? std::wstring(text) : std::wstring(def);
    });
}

JConfigGlobal::Entry& JConfigGlobal::entryForWriteUnsafe(const char* key) {
    if (!key) {
        VX_ASSERT_FAIL();
        key = "";
    }
    // try_emplace leaves an existing entry untouched, so its stored value survives for the
    // comparison at save.
    return m_table.try_emplace(key).first->second;
}

void JConfigGlobal::setBool(const char* key, bool value) {
    std::unique_lock lock(m_lock);
    entryForWriteUnsafe(key).current.setBool(value);
}

void JConfigGlobal::setInt(const char* key, int32_t value) {
    std::unique_lock lock(m_lock);
    entryForWriteUnsafe(key).current.setInt(value);
}

void JConfigGlobal::setStr(const char* key, std::wstring_view value) {
    // Converted before locking to keep the exclusive section short.
    const std::string utf8 = to_utf8String(value);
    std::unique_lock lock(m_lock);
    entryForWriteUnsafe(key).current.setStrUtf8(utf8.c_str(), static_cast<ptrdiff_t>(utf8.size()));
}

void JConfigGlobal::writeEntryUnsafe(const std::string& key, const Entry& entry) {
    const Varient& stored = entry.stored;
    const Varient& current = entry.current;
    // The type found in the file decides the type written: stored 3 with a current true writes 3.
    // The current value's type counts only when nothing is stored.
    const Varient::Type kind = stored.isEmpty() ? current.type() : stored.type();
    if (kind == Varient::kEmpty) {
        m_doc.remove(key);
        return;
    }
    // The table's keys never move or go away while the document lives, so the
    // document may reference them.
    JValueMut member(m_doc.getOrNewValue(key.c_str()));
    switch (kind) {
        case Varient::kBool:
            member.setBool(current.type() == Varient::kBool   ? current.toBool()
                           : stored.type() == Varient::kBool ? stored.toBool()
                                                              : false);
            break;
        case Varient::kInt:
            member.setInt(current.type() == Varient::kInt   ? current.toInt()
                          : stored.type() == Varient::kInt ? stored.toInt()
                                                            : 0);
            break;
        case Varient::kText: {
            const wchar_t* text = nullptr;
            if (current.type() == Varient::kText) {
                text = current.toStrUnicode();
            } else if (stored.type() == Varient::kText) {
                text = stored.toStrUnicode();
            }
            member.setStrUnicode(m_doc, text ? std::wstring_view(text) : std::wstring_view());
            break;
        }
        default:
            VX_ASSERT_FAIL();
            break;
    }
}

bool JConfigGlobal::save(const char* folder) {
    if (!m_doc.hasDocument()) m_doc.create();
    // Shared is enough, as the table is only read here. It is held until the file is written, so
    // setters wait that long.
    std::shared_lock lock(m_lock);
    for (const auto& [key, entry] : m_table) {
        if (entry.stored == entry.current) continue;
        writeEntryUnsafe(key, entry);
    }
    if (!m_doc.save(folder, kFileName)) {
        VXLOG_ERR("{}/{} could not be written", folder ? folder : "", kFileName);
        return false;
    }
    return true;
}
