/*
 * Loads, converts and saves JSON documents on top of the vxjson node stores. A file is read into
 * one buffer with spare zero bytes and parsed in place, so store, nodes and text must live and go
 * together; JDoc and JDocMut each own such a set. JDoc clears itself before it reads a file, while
 * JDocMut builds the new set beside the old one and takes it over only on success. Saving turns
 * the tree into a string first and hands it to writeFile.
 */
#include "VXUtility/Json/JDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string.h>

#include <fmt/format.h>
#include <sys/stat.h>

#include "Include/VXLog.h"
#include "Include/VXSecret.h"
#include "VXUtility/Json/JsonNode.h"
#include "VXUtility/Json/ReplaceFile.h"
#include "VXUtility/OS/FileSystem.h"

using vxjson::Node;
using vxjson::Store;

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// JDocSecret passes the buffer of VXSecret::load to the same parser that readWhole serves, so it
// needs at least as many bytes behind the text.
static_assert(VXSecret::kSpareBytes >= vxjson::kInsituSpare, "scrambled files are parsed in place too");

// Reads a whole regular file into a buffer followed by the zero bytes the
// in-place parser needs.
std::unique_ptr<char[]> readWhole(const char* path, size_t& length) {
    length = 0;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        VXLOG_ERR("file opening failed: {}: {}", path, std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    // On Linux fopen also opens a folder for reading, so the type is checked here. A file of
    // exactly kMaxFileBytes still passes.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > JDoc::kMaxFileBytes) {
        VXLOG_ERR("{} is not a regular file of a usable length", path);
        return nullptr;
    }
    const size_t len = static_cast<size_t>(st.st_size);
    // The nothrow form turns a lack of memory into an ordinary failed load.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[len + vxjson::kInsituSpare]);
    if (!buf) {
        VXLOG_ERR("no memory to read {} ({} bytes)", path, len);
        return nullptr;
    }
    // A short read, as from a file that shrank after fstat, fails instead of giving a part to the
    // parser.
    if (len > 0 && std::fread(buf.get(), 1, len, file.get()) != len) {
        VXLOG_ERR("file reading failed: {}", path);
        return nullptr;
    }
    std::memset(buf.get() + len, 0, vxjson::kInsituSpare);
    length = len;
    return buf;
}

// stat follows links, so a link whose target is gone counts as no file.
bool fileExists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// Writes the bytes (scrambled in pieces when asked) through a temporary file.
bool writeFile(const std::string& path, std::string_view text, bool scramble) {
    // Scrambled files hold credentials: they stay private to the user.
    ReplaceFile file(path, scramble ? 0600 : 0644, scramble);
    if (!file.open()) return false;
    if (scramble) {
        VXSecret secret;
        uint8_t piece[1024];
        // Works through a fixed stack buffer: 2500 bytes go out as 1024, 1024 and 452.
        for (size_t off = 0; off < text.size(); off += sizeof piece) {
            const size_t n = std::min(sizeof piece, text.size() - off);
            secret.encode(reinterpret_cast<const uint8_t*>(text.data()) + off, n, piece);
            if (!file.write(piece, n)) return false;
        }
        explicit_bzero(piece, sizeof piece);
    } else if (!file.write(text.data(), text.size())) {
        return false;
    }
    return file.commit();
}

std::string joinPath(const char* folder, const char* fileName) {
    // fmt rejects a null C string, so a null part becomes an empty text.
    return fmt::format("{}/{}", folder ? folder : "", fileName ? fileName : "");
}

}  // namespace

JDoc::JDoc() = default;

JDoc::JDoc(const char* text, size_t length) {
    // The tree grows in a local store that is taken over only after success, so a failure leaves
    // the members empty.
    auto store = std::make_unique<Store>();
    vxjson::ParseOutcome r = vxjson::parse(*store, text, length);
    if (!r.root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("JSON text does not parse: {}", r.error);
        return;
    }
    m_store = std::move(store);
    m_root = r.root;
}

JDoc::~JDoc() = default;

JDoc::JDoc(JDoc&& other) noexcept
    : m_store(std::move(other.m_store)), m_text(std::move(other.m_text)), m_root(other.m_root) {
    // The nodes stay where they are in memory, so the copied pointer is valid in the new owner. A
    // raw pointer does not empty itself as unique_ptr does, and the old document must not keep it.
    other.m_root = nullptr;
}

JDoc& JDoc::operator=(JDoc&& other) noexcept {
    // Without this test a self-move would clear the very document it is about to take.
    if (this != &other) {
        clear();
        m_store = std::move(other.m_store);
        m_text = std::move(other.m_text);
        m_root = other.m_root;
        other.m_root = nullptr;
    }
    return *this;
}

JDoc& JDoc::operator=(const JDocMut& other) {
    clear();
    std::string text;
    if (!vxjson::write(other.node(), text)) {
        VX_ASSERT_FAIL();
        return *this;
    }
    auto store = std::make_unique<Store>();
    // The text is a local that ends with this call, so the in-place parser, whose strings point
    // into its input, cannot be used.
    vxjson::ParseOutcome r = vxjson::parse(*store, text.data(), text.size());
    if (!r.root) {
        VX_ASSERT_FAIL();
        return *this;
    }
    m_store = std::move(store);
    m_root = r.root;
    return *this;
}

size_t JDoc::heldBytes() const { return m_store ? m_store->heldBytes() : 0; }

// Views taken from the document point into this memory and must not be used afterwards.
void JDoc::clear() {
    m_root = nullptr;
    m_store.reset();
    m_text.reset();
}

// Expects m_text to hold length bytes with the parser's spare behind them. The buffer belongs to
// the parsed strings from then on and must not be changed.
bool JDoc::parseOwnText(size_t length, const char* what) {
    m_store = std::make_unique<Store>();
    vxjson::ParseOutcome r = vxjson::parseInsitu(*m_store, m_text.get(), length);
    if (!r.root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("{} does not parse: {}", what, r.error);
        clear();
        return false;
    }
    m_root = r.root;
    return true;
}

bool JDoc::load(const char* path) {
    if (!path || !*path) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("input path is NULL");
        clear();
        return false;
    }
    if (!fileExists(path)) {
        clear();
        return false;
    }
    if (m_root) VX_ASSERT_FAIL();  // a held document is replaced
    clear();
    size_t length = 0;
    m_text = readWhole(path, length);
    if (!m_text) {
        VX_ASSERT_FAIL();
        return false;
    }
    return parseOwnText(length, path);
}

// This is not virtual, so a call through a JDoc reference runs the plain load. Unlike there, an
// absent file raises the assertion.
bool JDocSecret::load(const char* path) {
    if (m_text) VX_ASSERT_FAIL();  // a held document is replaced
    clear();
    size_t length = 0;
    m_text = VXSecret::load(path, length);
    if (!m_text) {
        VX_ASSERT_FAIL();
        return false;
    }
    return parseOwnText(length, path ? path : "");
}

JDocMut::JDocMut() = default;

JDocMut::~JDocMut() {
    // The views' pointers go with the storage.
    m_doc = nullptr;
    m_val = nullptr;
}

void JDocMut::create() {
    // A held document stays as it is. A new one is taken over only once its root exists.
    if (m_owned) return;
    auto store = std::make_unique<Store>();
    Node* root = store->newNode(vxjson::Type::Obj);
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    m_owned = std::move(store);
    m_text.reset();
    m_doc = m_owned.get();
    m_val = root;
}

bool JDocMut::load(const char* path) {
    if (!path || !*path) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!fileExists(path)) {
        create();
        return m_owned != nullptr;
    }
    size_t length = 0;
    std::unique_ptr<char[]> text = readWhole(path, length);
    if (!text) return false;
    // Store and text are built in locals, so a parse failure returns with the held document
    // untouched.
    auto store = std::make_unique<Store>();
    vxjson::ParseOutcome r = vxjson::parseInsitu(*store, text.get(), length);
    if (!r.root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("{} does not parse: {}", path, r.error);
        return false;
    }
    if (m_owned) VX_ASSERT_FAIL();  // a held document is replaced
    m_owned = std::move(store);
    m_text = std::move(text);
    // The assignments above free the old nodes, so the inherited view pointers have to follow at
    // once.
    m_doc = m_owned.get();
    m_val = r.root;
    return true;
}

bool JDocMut::save(const char* folder, const char* fileName) const {
    if (!m_owned) VX_ASSERT_FAIL();
    // The text is complete before the disk is touched, so a tree that cannot be written leaves
    // folder and file as they were.
    std::string text;
    if (!vxjson::write(m_val, text)) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!createDirectoryA(folder)) return false;
    return writeFile(joinPath(folder, fileName), text, false);
}

// Creates no folder, unlike the overload with a file name.
bool JDocMut::save(const char* path) const {
    if (!m_owned) VX_ASSERT_FAIL();
    std::string text;
    if (!vxjson::write(m_val, text)) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!path || !*path) return false;
    return writeFile(path, text, false);
}

void JDocMut::wipeOnFree() {
    // The request goes to the store held now, so there must be one. A later load brings a new
    // store that has not been asked, so call this after loading.
    create();
    if (m_owned) m_owned->wipeOnFree();
}

bool JDocMut::saveSecret(const char* folder) const {
    std::string text;
    // writeExact builds the text in one buffer, so no outgrown copies of it stay behind in freed
    // memory.
    if (!vxjson::writeExact(m_val, text)) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The plain text holds passwords: wipe it whatever happens below.
    struct Wipe {
        std::string& s;
        // A plain memset just before the string is released could be optimized away;
        // explicit_bzero is not.
        ~Wipe() { explicit_bzero(s.data(), s.size()); }
    } wipe{text};
    if (!createDirectoryA(folder, 0700)) {
        VX_ASSERT_FAIL();
        return false;
    }
    return writeFile(joinPath(folder, kSecretFileName), text, true);
}

// Takes a snapshot: later changes to the value do not reach the text.
JsonText::JsonText(const JsonMutBase& value) { m_ok = vxjson::write(value.node(), m_text); }

bool JsonText::save(const char* folder, const char* fileName) const {
    if (!m_ok) return false;
    if (!createDirectoryA(folder)) {
        VX_ASSERT_FAIL();
        return false;
    }
    return writeFile(joinPath(folder, fileName), m_text, false);
}
