#pragma once
// Storage of the JSON wrapper, private to VXUtility/Json. Values live in an
// arena owned by their document and never move, so views taken earlier stay
// valid while members are added or removed (removed values are only unlinked).
// RapidJSON parses into and writes from this tree through its SAX interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vxjson {

enum class Type : uint8_t { Null, Bool, UInt, SInt, Real, Str, Arr, Obj };

// 40 bytes: the fields of one kind share their storage with the others' (a
// document of records holds millions of nodes). Which member of each union
// holds a value follows from the type alone: reset() writes the one the type
// uses, and only that one is read. A union's default initializer would set
// only its first member (one byte of the number), leaving the rest of the
// arena's bytes as they were.
struct Node {
    explicit Node(Type t) { reset(t); }

    Type type : 8;
    // Member name length when the node sits in an object; see kMaxKeyBytes.
    uint32_t keyLen : 24 = 0;
    union {
        uint32_t len;    // string bytes
        uint32_t count;  // children of an array or object
    };
    union {
        union {
            bool b;
            uint64_t u;
            int64_t i;
            double d;
        } num;
        // String value; always followed by a terminator in its storage.
        const char* str;
        // Children of an array or object, in document order.
        Node* first;
    };
    Node* last = nullptr;  // arrays and objects
    // Member name when the node sits in an object.
    const char* key = nullptr;
    Node* next = nullptr;

    // Longest member name and string a node holds; longer ones are refused.
    static constexpr size_t kMaxKeyBytes = (1u << 24) - 1;
    static constexpr size_t kMaxStrBytes = UINT32_MAX;

    // False (node unchanged) when the text is longer than the node holds.
    bool setKey(const char* name, size_t length);
    bool setStr(const char* text, size_t length);

    bool isContainer() const { return type == Type::Arr || type == Type::Obj; }
    std::string_view keyView() const { return {key ? key : "", keyLen}; }
    std::string_view strView() const { return {type == Type::Str && str ? str : "", type == Type::Str ? len : 0}; }

    // First member whose name has exactly these bytes; null when not an object.
    Node* find(std::string_view name) const;
    void append(Node* child);
    // Unlinks every member with this name; returns how many.
    size_t removeAll(std::string_view name);
    // Gives the node another type with an empty or zero value, dropping
    // children and text; the name and the place among siblings stay.
    void reset(Type t);
};

// Arena of one document: nodes and copied texts, freed together. Allocation
// failures give null, never an exception.
class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Node* newNode(Type t);
    // Copies the bytes and a terminator; null when out of memory.
    const char* copy(std::string_view text);
    // Bytes of the chunks the store holds.
    size_t heldBytes() const;
    // The store holds secrets: its chunks are zeroed before they are freed or
    // handed to the chunk cache.
    void wipeOnFree() { m_wipe = true; }

private:
    void* allocate(size_t bytes, size_t align);

    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    char* m_cur = nullptr;
    size_t m_left = 0;
    size_t m_nextChunk = 0;  // grows with the document
    bool m_wipe = false;
};

// Deepest nesting accepted from a text: keeps the recursive writer and copier
// within the stack whatever a damaged file holds.
constexpr size_t kMaxDepth = 512;

struct ParseOutcome {
    Node* root = nullptr;
    std::string error;  // empty on success
};

// Parses standard JSON (no comments, trailing commas, NaN; valid UTF-8; one
// root; no bytes after it). Texts are copied into the store.
ParseOutcome parse(Store& store, const char* text, size_t length);
// Zero bytes the in-place parser may read after the text: its UTF-8 check
// takes the three bytes after a lead byte before it looks at them, so a text
// that ends in a lead byte is read up to three bytes past its end.
constexpr size_t kInsituSpare = 4;

// Parses in place: text[length] up to text[length + kInsituSpare - 1] must be
// 0, and the buffer must outlive the store, whose strings then point into it.
ParseOutcome parseInsitu(Store& store, char* text, size_t length);

// Compact UTF-8 text; false for a non-finite real or a text that is not
// valid UTF-8.
bool write(const Node* root, std::string& out);
// The same text written into one allocation of its exact size (the text is
// measured first), so no copy of it is left behind in freed memory: for texts
// holding secrets, which the caller wipes.
bool writeExact(const Node* root, std::string& out);
// The same text as write, appended to `out` in place (no buffer of its own):
// for records built in a kept buffer. On failure `out` is as it was.
bool append(const Node* root, std::string& out);

}  // namespace vxjson
