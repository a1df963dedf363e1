#pragma once
// JSON documents: read-only documents from plain or scrambled files and
// buffers, mutable documents that load and save, and the written text of a
// mutable document. Files are written compact, UTF-8 without a byte-order mark,
// through a temporary file renamed over the target.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

class JDocMut;

// A read-only document; assignment from another JDoc moves.
class JDoc {
public:
    // Largest file a document reads: configuration files are small, and a
    // damaged size must not drive the allocation.
    static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;

    JDoc();
    // Parses standard JSON from a buffer; a failure leaves the document empty
    // and writes a record.
    JDoc(const char* text, size_t length);
    ~JDoc();
    JDoc(JDoc&& other) noexcept;
    JDoc& operator=(JDoc&& other) noexcept;
    JDoc(const JDoc&) = delete;
    JDoc& operator=(const JDoc&) = delete;
    // A read-only copy of a mutable document.
    JDoc& operator=(const JDocMut& other);

    // True when the file was read and parsed. A missing file gives false
    // without a record; after any failure the document is empty.
    bool load(const char* path);

    bool isValid() const { return m_root != nullptr; }
    // Memory of the document's nodes and copied texts (a document read from a
    // file also holds the file's text, which its strings point into).
    size_t heldBytes() const;
    JValue root() const { return JValue(m_root); }
    JValue operator[](std::string_view key) const { return root().get(key); }

protected:
    void clear();
    // Parses the document's own text in place; false (with a record) leaves
    // the document empty.
    bool parseOwnText(size_t length, const char* what);

    std::unique_ptr<vxjson::Store> m_store;
    std::unique_ptr<char[]> m_text;  // parsed in place: the strings live here
    const vxjson::Node* m_root = nullptr;
};

// A read-only document parsed in place from a scrambled file.
class JDocSecret : public JDoc {
public:
    JDocSecret() = default;
    bool load(const char* path);
};

// A mutable document; it is also the view of its own root object.
class JDocMut : public JObjMut {
public:
    JDocMut();
    ~JDocMut();
    JDocMut(const JDocMut&) = delete;
    JDocMut& operator=(const JDocMut&) = delete;

    // A missing file gives an empty object document (true); a file that
    // cannot be read or parsed gives false and keeps what was held.
    bool load(const char* path);
    // When no document is held: a new one whose root is an empty object.
    void create();
    bool hasDocument() const { return m_owned != nullptr; }
    // The document will hold secrets: its memory is zeroed when it is freed
    // (a document is created when none is held).
    void wipeOnFree();

    // Writes "folder/fileName", creating the folder first.
    bool save(const char* folder, const char* fileName) const;
    bool save(const char* path) const;
    // Writes "Accounts.json" scrambled into the folder, private to the user;
    // the plain text is built in one buffer that is wiped afterwards.
    bool saveSecret(const char* folder) const;

    static constexpr const char* kSecretFileName = "Accounts.json";

private:
    std::unique_ptr<vxjson::Store> m_owned;
    std::unique_ptr<char[]> m_text;
};

// The compact written form of a mutable value.
class JsonText {
public:
    explicit JsonText(const JsonMutBase& value);

    // False when the value could not be written (no value, a real that is not
    // finite, a text that is not UTF-8).
    bool isValid() const { return m_ok; }
    const std::string& text() const { return m_text; }
    size_t length() const { return m_text.size(); }

    // Writes the text to "folder/fileName", creating the folder first.
    bool save(const char* folder, const char* fileName) const;

private:
    std::string m_text;
    bool m_ok = false;
};
