#include "VXUtility/Json/JsonNode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <fmt/format.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "VXUtility/Json/JsonNumber.h"

namespace vxjson {

Node* Node::find(std::string_view name) const {
    if (type != Type::Obj) return nullptr;
    for (Node* n = first; n; n = n->next) {
        if (n->keyLen == name.size() && std::memcmp(n->keyView().data(), name.data(), name.size()) == 0)
            return n;
    }
    return nullptr;
}

void Node::append(Node* child) {
    child->next = nullptr;
    if (last) last->next = child;
    else first = child;
    last = child;
    ++count;
}

size_t Node::removeAll(std::string_view name) {
    if (type != Type::Obj) return 0;
    size_t removed = 0;
    Node* prev = nullptr;
    for (Node* n = first; n;) {
        Node* next = n->next;
        if (n->keyView() == name) {
            if (prev) prev->next = next;
            else first = next;
            if (last == n) last = prev;
            --count;
            ++removed;
        } else {
            prev = n;
        }
        n = next;
    }
    return removed;
}

bool Node::setKey(const char* name, size_t length) {
    if (length > kMaxKeyBytes) return false;
    key = name;
    keyLen = static_cast<uint32_t>(length);
    return true;
}

bool Node::setStr(const char* text, size_t length) {
    if (type != Type::Str || length > kMaxStrBytes) return false;
    str = text;
    len = static_cast<uint32_t>(length);
    return true;
}

void Node::reset(Type t) {
    type = t;
    last = nullptr;
    switch (t) {
    case Type::Arr:
    case Type::Obj:
        first = nullptr;
        count = 0;
        return;
    case Type::Str:
        str = nullptr;
        len = 0;
        return;
    case Type::Bool: num.b = false; return;
    case Type::Real: num.d = 0; return;
    case Type::SInt: num.i = 0; return;
    case Type::Null:
    case Type::UInt: num.u = 0; return;
    }
}

namespace {
// Chunks grow from the first to the last size as the document grows: small
// documents stay small, large ones cost few allocations.
constexpr size_t kFirstChunk = 8192;
constexpr size_t kLastChunk = 64 * 1024;
static_assert(sizeof(Node) == 40, "a node's fields share storage; keep it small");

// Full-size chunks of freed documents, kept for the next one. glibc hands the
// top of its heap back to the system when a document is freed, so without
// them every parse wrote into fresh pages (the kernel zeroing each one), and
// the same parse took twice as long or not depending on what else the heap
// held at the time.
class ChunkCache {
public:
    static ChunkCache& get() {
        static ChunkCache* cache = new ChunkCache;  // documents are freed during exit too
        return *cache;
    }
    std::unique_ptr<char[]> take() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_free.empty()) return nullptr;
        std::unique_ptr<char[]> c = std::move(m_free.back());
        m_free.pop_back();
        return c;
    }
    // Keeps the chunk when there is room; else it is freed.
    void give(std::unique_ptr<char[]> chunk) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_free.size() < kMaxChunks) m_free.push_back(std::move(chunk));
    }

private:
    static constexpr size_t kMaxChunks = (16u << 20) / kLastChunk;  // 16 MB
    std::mutex m_lock;
    std::vector<std::unique_ptr<char[]>> m_free;
};
}  // namespace

size_t Store::heldBytes() const {
    size_t n = 0;
    for (const Chunk& c : m_chunks) n += c.size;
    return n;
}

Store::~Store() {
    for (Chunk& c : m_chunks) {
        if (m_wipe) explicit_bzero(c.bytes.get(), c.size);
        if (c.size == kLastChunk) ChunkCache::get().give(std::move(c.bytes));
    }
}

void* Store::allocate(size_t bytes, size_t align) {
    // Texts take no alignment, nodes their own: no padding between them.
    // align is a power of two.
    size_t pad = (0 - reinterpret_cast<uintptr_t>(m_cur)) & (align - 1);
    if (bytes + pad > m_left) {
        const size_t chunkSize = std::max(m_nextChunk, kFirstChunk);
        const size_t size = bytes > chunkSize / 4 ? bytes : chunkSize;
        std::unique_ptr<char[]> chunk = size == kLastChunk ? ChunkCache::get().take() : nullptr;
        if (!chunk) chunk.reset(new (std::nothrow) char[size]);
        if (!chunk) return nullptr;
        char* p = chunk.get();
        try {
            m_chunks.push_back({std::move(chunk), size});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (size == bytes) return p;  // a large block of its own; the current chunk stays
        m_nextChunk = std::min(chunkSize * 2, kLastChunk);
        m_cur = p;
        m_left = size;
        pad = 0;  // new[] memory suits every alignment
    }
    void* p = m_cur + pad;
    m_cur += pad + bytes;
    m_left -= pad + bytes;
    return p;
}

Node* Store::newNode(Type t) {
    void* p = allocate(sizeof(Node), alignof(Node));
    if (!p) return nullptr;
    return new (p) Node(t);
}

const char* Store::copy(std::string_view text) {
    if (text.size() == std::numeric_limits<size_t>::max()) return nullptr;
    char* p = static_cast<char*>(allocate(text.size() + 1, 1));
    if (!p) return nullptr;
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

namespace {

// SAX handler that builds the node tree and bounds the nesting.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    explicit Builder(Store& store) : m_store(store) {}

    bool Null() { return put(Type::Null) != nullptr; }
    bool Bool(bool v) {
        Node* n = put(Type::Bool);
        return n && (n->num.b = v, true);
    }
    // Numbers come as their text (see kFlags) and are read exactly here.
    bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
        const Number v = readNumber({s, len});
        if (v.kind == NumberKind::Refused) {
            m_error = v.error;
            return false;
        }
        Node* n = put(v.kind == NumberKind::UInt ? Type::UInt : v.kind == NumberKind::SInt ? Type::SInt : Type::Real);
        if (!n) return false;
        if (v.kind == NumberKind::UInt) n->num.u = v.value.u;
        else if (v.kind == NumberKind::SInt) n->num.i = v.value.i;
        else n->num.d = v.value.d;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType len, bool copy) {
        if (!wellFormed({s, len})) return false;
        const char* text = copy ? m_store.copy({s, len}) : s;
        if (!text) return false;
        Node* n = put(Type::Str);
        return n && n->setStr(text, len);
    }
    bool Key(const char* s, rapidjson::SizeType len, bool copy) {
        if (!wellFormed({s, len})) return false;
        m_key = copy ? internKey(s, len) : s;
        m_keyLen = len;
        return m_key != nullptr;
    }
    bool StartObject() { return open(Type::Obj); }
    bool StartArray() { return open(Type::Arr); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    Node* root() const { return m_root; }
    bool tooDeep() const { return m_tooDeep; }
    // Why the handler stopped the reader, when it was the content.
    const std::string& error() const { return m_error; }

private:
    // The reader checks the bytes of the text, but not what an escape decodes
    // to: "\udc00" alone becomes the UTF-8 form of a lone surrogate, which the
    // writer (rightly) refuses. Such a text is refused here, so that whatever
    // loads can be saved again. Only the lead byte 0xED followed by 0xA0-0xBF
    // encodes a surrogate.
    bool wellFormed(std::string_view text) {
        // A plain loop: most texts are a few bytes, where a call to memchr
        // per text cost more than the whole scan.
        for (size_t p = 0; p + 1 < text.size(); ++p) {
            if (text[p] == '\xED' && (static_cast<uint8_t>(text[p + 1]) & 0xE0) == 0xA0) {
                m_error = "a \\u escape gives a lone UTF-16 surrogate";
                return false;
            }
        }
        return true;
    }

    // Records repeat their member names: a short name seen recently is stored
    // once per document.
    const char* internKey(const char* s, size_t len) {
        if (len > kInternedKeyBytes) return m_store.copy({s, len});
        size_t h = len;
        for (size_t i = 0; i < len; ++i) h = h * 31 + static_cast<unsigned char>(s[i]);
        RecentKey& k = m_recentKeys[h % kRecentKeys];
        if (k.text && k.len == len && sameBytes(k.text, s, len)) return k.text;
        k.text = m_store.copy({s, len});
        k.len = len;
        return k.text;
    }

    // Names are short: a loop beats a call to memcmp.
    static bool sameBytes(const char* a, const char* b, size_t len) {
        for (size_t i = 0; i < len; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    Node* put(Type t) {
        Node* n = m_store.newNode(t);
        if (!n) return nullptr;
        if (m_stack.empty()) {
            if (m_root) return nullptr;
            m_root = n;
            return n;
        }
        Node* parent = m_stack.back();
        if (parent->type == Type::Obj && !n->setKey(m_key, m_keyLen)) return nullptr;
        parent->append(n);
        return n;
    }
    bool open(Type t) {
        if (m_stack.size() >= kMaxDepth) {
            m_tooDeep = true;
            return false;
        }
        Node* n = put(t);
        if (!n) return false;
        m_stack.push_back(n);
        return true;
    }
    bool close() {
        if (m_stack.empty()) return false;
        m_stack.pop_back();
        return true;
    }

    static constexpr size_t kInternedKeyBytes = 32;
    static constexpr size_t kRecentKeys = 64;
    struct RecentKey {
        const char* text = nullptr;
        size_t len = 0;
    };

    Store& m_store;
    RecentKey m_recentKeys[kRecentKeys];
    std::vector<Node*> m_stack;
    Node* m_root = nullptr;
    const char* m_key = nullptr;
    size_t m_keyLen = 0;
    bool m_tooDeep = false;
    std::string m_error;
};

// Numbers are taken as text and converted by readNumber: the reader's own
// conversion returns wrong values for some texts (zeros with large exponents)
// and can abort inside its full-precision path.
constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                            rapidjson::kParseValidateEncodingFlag;

template <unsigned Flags, class Stream>
ParseOutcome run(Store& store, Stream& stream, size_t length) {
    ParseOutcome out;
    try {
        Builder builder(store);
        rapidjson::Reader reader;
        rapidjson::ParseResult r = reader.Parse<Flags>(stream, builder);
        if (r.IsError()) {
            if (builder.tooDeep())
                out.error = fmt::format("nested deeper than {} levels at offset {}", kMaxDepth, r.Offset());
            else if (!builder.error().empty())
                out.error = fmt::format("{} at offset {}", builder.error(), r.Offset());
            else if (r.Code() == rapidjson::kParseErrorTermination)
                out.error = fmt::format("out of memory at offset {}", r.Offset());
            else
                out.error = fmt::format("{} at offset {}", rapidjson::GetParseError_En(r.Code()), r.Offset());
            return out;
        }
        // The reader stops at a zero byte; one inside the text is not JSON.
        if (stream.Tell() != length) {
            out.error = fmt::format("zero byte at offset {}", stream.Tell());
            return out;
        }
        out.root = builder.root();
        if (!out.root) out.error = "no value";
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace

ParseOutcome parse(Store& store, const char* text, size_t length) {
    if (!text) return {nullptr, "no text"};
    rapidjson::MemoryStream stream(text, length);
    return run<kFlags>(store, stream, length);
}

ParseOutcome parseInsitu(Store& store, char* text, size_t length) {
    if (!text) return {nullptr, "no text"};
    rapidjson::InsituStringStream stream(text);
    return run<kFlags | rapidjson::kParseInsituFlag>(store, stream, length);
}

namespace {

template <class Stream>
using WriterOf = rapidjson::Writer<Stream, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                                   rapidjson::kWriteValidateEncodingFlag>;
using Writer = WriterOf<rapidjson::StringBuffer>;

// Output streams of writeExact (one counts, one appends to reserved room)
// and of append.
struct CountStream {
    using Ch = char;
    void Put(char) { ++count; }
    void Flush() {}
    size_t count = 0;
};

struct AppendStream {
    using Ch = char;
    void Put(char c) { out.push_back(c); }
    void Flush() {}
    std::string& out;
};

constexpr size_t kMaxText = std::numeric_limits<rapidjson::SizeType>::max();

template <class W>
bool emit(W& w, const Node* n, size_t depth) {
    switch (n->type) {
    case Type::Null: return w.Null();
    case Type::Bool: return w.Bool(n->num.b);
    case Type::UInt: return w.Uint64(n->num.u);
    case Type::SInt: return w.Int64(n->num.i);
    case Type::Real: return w.Double(n->num.d);  // refuses NaN and infinities
    case Type::Str:
        return n->len <= kMaxText &&
               w.String(n->strView().data(), static_cast<rapidjson::SizeType>(n->len));
    case Type::Arr:
        if (depth >= kMaxDepth || !w.StartArray()) return false;
        for (const Node* c = n->first; c; c = c->next)
            if (!emit(w, c, depth + 1)) return false;
        return w.EndArray(static_cast<rapidjson::SizeType>(n->count));
    case Type::Obj:
        if (depth >= kMaxDepth || !w.StartObject()) return false;
        for (const Node* c = n->first; c; c = c->next) {
            if (c->keyLen > kMaxText ||
                !w.Key(c->keyView().data(), static_cast<rapidjson::SizeType>(c->keyLen)))
                return false;
            if (!emit(w, c, depth + 1)) return false;
        }
        return w.EndObject(static_cast<rapidjson::SizeType>(n->count));
    }
    return false;
}

}  // namespace

bool write(const Node* root, std::string& out) {
    out.clear();
    if (!root) return false;
    try {
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        if (!emit(writer, root, 0) || !writer.IsComplete()) return false;
        out.assign(buffer.GetString(), buffer.GetSize());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeExact(const Node* root, std::string& out) {
    out.clear();
    if (!root) return false;
    try {
        CountStream counter;
        WriterOf<CountStream> measure(counter);
        if (!emit(measure, root, 0) || !measure.IsComplete()) return false;
        out.reserve(counter.count);
        AppendStream appender{out};
        WriterOf<AppendStream> writer(appender);
        if (!emit(writer, root, 0) || !writer.IsComplete() || out.size() != counter.count) {
            explicit_bzero(out.data(), out.size());
            out.clear();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool append(const Node* root, std::string& out) {
    if (!root) return false;
    const size_t before = out.size();
    try {
        AppendStream appender{out};
        WriterOf<AppendStream> writer(appender);
        if (emit(writer, root, 0) && writer.IsComplete()) return true;
    } catch (const std::exception&) {
    }
    out.resize(before);
    return false;
}

}  // namespace vxjson
