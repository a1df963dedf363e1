#pragma once
// Read-only JSON views. A view is a cheap handle on a value inside a document;
// it never frees anything and is valid while its document lives. Typed getters
// are exact about types and answer the caller's default, with one "assert"
// record, for a value of another type or a missing value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vxjson {
struct Node;
}

// Typed getters, instantiated for read-only (const Node) and mutable (Node)
// values.
template <class NodeT>
class JValueBase {
public:
    JValueBase() = default;
    explicit JValueBase(NodeT* value) : m_val(value) {}

    // False for an empty view (no value).
    bool isValid() const { return m_val != nullptr; }
    // The viewed value, for the wrapper's own classes.
    NodeT* node() const { return m_val; }
    bool isNull() const;
    bool isBool() const;
    bool isUInt() const;  // a non-negative integer
    bool isSInt() const;  // a negative integer (or one built signed)
    bool isInt() const;   // either integer kind
    bool isReal() const;  // written with a fraction or exponent
    bool isStr() const;
    bool isArr() const;
    bool isObj() const;

    bool toBool(bool def = false) const;
    // Any integer, its low 32 bits.
    int32_t toInt(int32_t def = 0) const;
    // Any integer that fits a signed 64-bit value (times in seconds outlive 32 bits).
    int64_t toInt64(int64_t def = 0) const;
    // Unsigned integers only; callers narrow the value to their field.
    uint64_t toUInt(uint64_t def = 0) const;
    // Reals only: an integer literal such as 5 is refused.
    double toDouble(double def) const;
    // Null gives no value, a real its value; anything else no value and a record.
    std::optional<double> toDouble() const;
    // The text inside the document, not copied.
    const char* toStr(const char* def = "") const;
    std::string_view toUtf8(std::string_view def = {}) const;
    std::wstring toStrW(std::wstring_view def = {}) const;

protected:
    NodeT* m_val = nullptr;
};

extern template class JValueBase<const vxjson::Node>;
extern template class JValueBase<vxjson::Node>;

// Base of the read-only views.
class JsonBase : public JValueBase<const vxjson::Node> {
public:
    using JValueBase::JValueBase;
};

class JArr;
class JObj;

// Any value.
class JValue : public JsonBase {
public:
    using JsonBase::JsonBase;

    // The first member with exactly this key; an empty view when there is none
    // or this is not an object.
    JValue get(std::string_view key) const;
    JValue operator[](std::string_view key) const { return get(key); }

    // The value as an array; anything else gives an empty array and a record.
    JArr toArr() const;

    // The first member's text when it is a string, else the default (no record).
    const char* getStr(std::string_view key, const char* def = "") const;
    // A colour "rgba(r,g,b,a)" packed as r | g << 8 | b << 16 | (int)(a*255) << 24;
    // any other text names another member of this object to read instead.
    uint32_t getRgba(std::string_view key, uint32_t def) const;
};

// Iterates an array's elements in order.
class JArr_iterator {
public:
    JArr_iterator() = default;
    // A value that is not an array iterates nothing and writes a record; an
    // empty view iterates nothing silently.
    explicit JArr_iterator(const vxjson::Node* array);

    JValue operator*() const { return JValue(m_cur); }
    JArr_iterator& operator++();
    bool operator==(const JArr_iterator& o) const { return m_cur == o.m_cur; }
    bool operator!=(const JArr_iterator& o) const { return m_cur != o.m_cur; }

private:
    const vxjson::Node* m_cur = nullptr;
};

// Array views: one virtual slot, begin, so configuration views can specialise it.
template <class Base, class Iter>
class JArrBase : public Base {
public:
    using Base::Base;
    virtual Iter begin() const = 0;
    Iter end() const { return Iter(); }

protected:
    // Views are never deleted through the base, so begin stays the one slot.
    ~JArrBase() = default;
};

class JArr : public JArrBase<JsonBase, JArr_iterator> {
public:
    JArr() = default;
    explicit JArr(const vxjson::Node* value) { m_val = value; }
    explicit JArr(const JValue& value) : JArr(value.node()) {}

    JArr_iterator begin() const override;
    // Elements; 0 when this is not an array.
    size_t size() const;
    // The element at index; an empty view past the end or on a non-array.
    JValue get(size_t index) const;
    JValue operator[](size_t index) const { return get(index); }
};

// An object: member lookup and iteration over (key, value) in document order.
class JObj : public JValue {
public:
    using JValue::JValue;
    explicit JObj(const JValue& value) : JValue(value) {}

    class iterator {
    public:
        iterator() = default;
        // A value that is not an object iterates nothing and writes a record.
        explicit iterator(const vxjson::Node* object);

        std::pair<std::string_view, JValue> operator*() const;
        iterator& operator++();
        bool operator==(const iterator& o) const { return m_cur == o.m_cur; }
        bool operator!=(const iterator& o) const { return m_cur != o.m_cur; }

    private:
        const vxjson::Node* m_cur = nullptr;
    };

    iterator begin() const { return iterator(m_val); }
    iterator end() const { return iterator(); }
    size_t size() const;  // members; 0 when this is not an object
};
