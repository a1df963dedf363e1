#pragma once
// One typed setting value (empty, bool, integer or text) read from or bound for
// a JSON value. Text arrives as UTF-8 from the document; its wide form is built
// on first request and cached.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "VXUtility/Json/JValueMut.h"

class Varient {
public:
    enum Type : uint8_t { kEmpty = 0, kBool = 2, kInt = 3, kText = 4 };

    Varient() = default;
    ~Varient() { clear(); }
    Varient(const Varient&) = delete;
    Varient& operator=(const Varient&) = delete;

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == kEmpty; }

    // Takes a JSON bool, integer (as signed 32-bit) or string; an absent value
    // changes nothing; a real or any other type changes nothing and writes one
    // "assert" record.
    void setJValue(const JsonMutVal& value);
    // A value of another type is replaced after an "assert" record.
    void setBool(bool value);
    void setInt(int32_t value);
    // length -1: up to the terminating zero. The UTF-8 buffer is reused when
    // it holds length + 1 bytes, else replaced by one of exactly that size.
    void setStrUtf8(const char* text, ptrdiff_t length = -1);

    // The stored value whatever the type (an "assert" record when it is not
    // of the asked type).
    bool toBool() const;
    int32_t toInt() const;
    // The wide text, valid while the value is unchanged; null (with a record)
    // when this is not text.
    const wchar_t* toStrUnicode() const;

    void clear();

    bool operator==(const Varient& other) const;
    bool operator!=(const Varient& other) const { return !(*this == other); }

    // Buffer capacities in units of their kind; 0 exactly when absent.
    size_t utf8Capacity() const { return m_utf8Cap; }
    size_t wideCapacity() const { return m_wideCap; }

private:
    Type m_type = kEmpty;
    union {
        bool b;
        int32_t i;
    } m_value{};
    std::unique_ptr<char[]> m_utf8;
    size_t m_utf8Cap = 0;
    size_t m_utf8Len = 0;
    // Wide cache; mutable because reading the text builds it.
    mutable std::unique_ptr<wchar_t[]> m_wide;
    mutable size_t m_wideCap = 0;
};
