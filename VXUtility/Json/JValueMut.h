#pragma once
// Mutable JSON views. A view holds the document new values are allocated in
// and the value it shows; views stay valid while members are added or removed
// elsewhere in the document. Narrow keys given to adders are stored by
// reference (callers pass literals); wide keys and wide texts are converted to
// UTF-8 and copied into the document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "VXUtility/Json/JValue.h"

namespace vxjson {
class Store;
enum class Type : uint8_t;
}

// How a string value enters a document: copied into it, or referenced (the
// caller's text must be terminated and outlive the document).
enum class JStr { Copy, Ref };

// The document part of a mutable view.
class JsonMutDoc {
public:
    JsonMutDoc() = default;
    explicit JsonMutDoc(vxjson::Store* doc) : m_doc(doc) {}
    vxjson::Store* store() const { return m_doc; }

protected:
    vxjson::Store* m_doc = nullptr;
};

// The value part of a mutable view, with the typed getters.
class JsonMutVal : public JValueBase<vxjson::Node> {
public:
    using JValueBase::JValueBase;
};

class JObjMut;
class JArrMut;

// Base of the mutable views.
class JsonMutBase : public JsonMutDoc, public JsonMutVal {
public:
    JsonMutBase() = default;
    JsonMutBase(vxjson::Store* doc, vxjson::Node* value) : JsonMutDoc(doc), JsonMutVal(value) {}

    // The first member named key, or an empty view (no record).
    JsonMutBase get(std::string_view key) const;
    // The first member named key; when missing a member holding null is
    // appended (the key is referenced) and returned.
    JsonMutBase getOrNewValue(const char* key);

private:
    vxjson::Node* newValue(const char* key);
};

class JArrMut_iterator {
public:
    JArrMut_iterator() = default;
    // A value that is not an array iterates nothing and writes a record.
    JArrMut_iterator(vxjson::Store* doc, vxjson::Node* array);

    JsonMutBase operator*() const { return JsonMutBase(m_doc, m_cur); }
    JArrMut_iterator& operator++();
    bool operator==(const JArrMut_iterator& o) const { return m_cur == o.m_cur; }
    bool operator!=(const JArrMut_iterator& o) const { return m_cur != o.m_cur; }

private:
    vxjson::Store* m_doc = nullptr;
    vxjson::Node* m_cur = nullptr;
};

// A mutable object. Adders append at the end, so a document is written in the
// order its members were added; on an empty view or a non-object they do
// nothing and return an empty view.
class JObjMut : public JsonMutBase {
public:
    JObjMut() = default;
    JObjMut(vxjson::Store* doc, vxjson::Node* value) : JsonMutBase(doc, value) {}
    explicit JObjMut(const JsonMutBase& value) : JsonMutBase(value) {}

    // A string member holding the text converted to UTF-8.
    void add(const char* key, std::wstring_view text);
    void addStr(const char* key, std::string_view text, JStr mode = JStr::Copy);
    void addUInt(const char* key, uint64_t value);
    void addInt(const char* key, int32_t value);
    void addInt64(const char* key, int64_t value);
    void addBool(const char* key, bool value);
    void addDouble(const char* key, double value);
    JObjMut addObj(const char* key);
    JObjMut addObj(std::wstring_view key);  // the key is converted and copied
    JArrMut addArr(const char* key);

    // The first member named key (another type is returned unchanged with a
    // record); when missing, a new empty object.
    JObjMut getnObj(const char* key);
    // The first member named key when it is an array; otherwise an empty view
    // (with a record when the member has another type).
    JArrMut getArr(const char* key);

    // The first member named key takes this type and value (a record first
    // when it had another type); a missing member is added.
    void setBool(const char* key, bool value);
    void setUInt(const char* key, uint64_t value);
    void setDouble(const char* key, double value);

    // Removes every member named key.
    void remove(std::string_view key);

    class iterator {
    public:
        iterator() = default;
        // A missing value or a non-object iterates nothing and writes a record.
        iterator(vxjson::Store* doc, vxjson::Node* object, bool check);

        std::pair<std::string_view, JsonMutBase> operator*() const;
        iterator& operator++();
        bool operator==(const iterator& o) const { return m_cur == o.m_cur; }
        bool operator!=(const iterator& o) const { return m_cur != o.m_cur; }

    private:
        vxjson::Store* m_doc = nullptr;
        vxjson::Node* m_cur = nullptr;
    };

    iterator begin() const { return iterator(m_doc, m_val, true); }
    iterator end() const { return iterator(); }

private:
    vxjson::Node* append(const char* key, size_t keyLen, vxjson::Type type);
    vxjson::Node* setMember(const char* key, vxjson::Type type);
};

class JArrMut : public JArrBase<JsonMutBase, JArrMut_iterator> {
public:
    JArrMut() = default;
    JArrMut(vxjson::Store* doc, vxjson::Node* value) : JArrBase(doc, value) {}
    explicit JArrMut(const JsonMutBase& value) : JArrMut(value.store(), value.node()) {}

    JArrMut_iterator begin() const override;
    size_t size() const;

    JObjMut addObj();
    JArrMut addArr();
    void addStrUnicode(std::wstring_view text);
    void addStr(std::string_view text, JStr mode = JStr::Copy);
    void addBool(bool value);
    void addInt(int32_t value);
    void addInt64(int64_t value);
    void addUInt(uint32_t value);
    void addDouble(double value);
    // An absent value in a fixed-position array.
    void addNull();

private:
    vxjson::Node* append(vxjson::Type type);
};

// One value that can be set in place; allocating operations take the document.
class JValueMut : public JsonMutVal {
public:
    JValueMut() = default;
    explicit JValueMut(vxjson::Node* value) : JsonMutVal(value) {}
    explicit JValueMut(const JsonMutBase& value) : JsonMutVal(value.node()) {}

    // The value becomes a string: the UTF-8 copy of the text ("" for an empty one).
    void setStrUnicode(const JsonMutDoc& doc, std::wstring_view text);
    void setBool(bool value);
    void setInt(int32_t value);
};
