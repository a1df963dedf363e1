/*
 * Keeps one setting value behind a type tag: the setters write value and tag together, and the
 * readers test the tag before they touch the value. setJValue passes a JSON value on to the
 * matching setter. Text is stored as UTF-8; toStrUnicode derives the wide form from it on demand,
 * and operator== compares texts through that form. A setter that meets another type calls clear
 * first, so no buffer of the old type stays behind.
 */
#include "Halvane/Configure/Varient.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

void Varient::setJValue(const JsonMutVal& value) {
    if (!value.isValid()) return;
    if (value.isBool()) {
        setBool(value.toBool());
    } else if (value.isInt()) {
        setInt(value.toInt());
    } else if (value.isStr()) {
        // The size goes along because a string_view promises no terminating zero.
        const std::string_view text = value.toUtf8();
        setStrUtf8(text.data(), static_cast<ptrdiff_t>(text.size()));
    } else {
        VX_ASSERT_FAIL();
    }
}

void Varient::setBool(bool value) {
    if (m_type != kEmpty && m_type != kBool) {
        VX_ASSERT_FAIL();
        clear();
    }
    m_type = kBool;
    m_value.b = value;
}

void Varient::setInt(int32_t value) {
    if (m_type != kEmpty && m_type != kInt) {
        VX_ASSERT_FAIL();
        clear();
    }
    m_type = kInt;
    m_value.i = value;
}

void Varient::setStrUtf8(const char* text, ptrdiff_t length) {
    if (m_type != kEmpty && m_type != kText) {
        VX_ASSERT_FAIL();
        clear();
    }
    if (!text) {
        VX_ASSERT_FAIL();
        text = "";
        length = 0;
    }
    const size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // The text "abc" needs 4 bytes, so a capacity of 4 or more is reused. A new buffer replaces
    // the old one only once it is allocated, so a failure leaves an earlier text whole.
    if (m_utf8Cap < len + 1) {
        std::unique_ptr<char[]> buf(new (std::nothrow) char[len + 1]);
        if (!buf) {
            VX_ASSERT_FAIL();
            VXLOG_ERR("no memory for a setting text of {} bytes", len);
            return;
        }
        m_utf8 = std::move(buf);
        m_utf8Cap = len + 1;
    }
    std::memcpy(m_utf8.get(), text, len);
    m_utf8[len] = '\0';
    m_utf8Len = len;
    // The wide form mirrors the UTF-8 bytes; if it stayed, toStrUnicode would go on returning the
    // previous text. Pointers it returned earlier end here.
    m_wide.reset();
    m_wideCap = 0;
    m_type = kText;
}

bool Varient::toBool() const {
    if (m_type != kBool) VX_ASSERT_FAIL();
    return m_type == kBool ? m_value.b : false;
}

int32_t Varient::toInt() const {
    if (m_type != kInt) VX_ASSERT_FAIL();
    return m_type == kInt ? m_value.i : 0;
}

const wchar_t* Varient::toStrUnicode() const {
    if (m_type != kText) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (m_wide) return m_wide.get();
    if (!m_utf8) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const std::wstring wide = to_wideFromUtf8(std::string_view(m_utf8.get(), m_utf8Len));
    std::unique_ptr<wchar_t[]> buf(new (std::nothrow) wchar_t[wide.size() + 1]);
    if (!buf) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    std::wmemcpy(buf.get(), wide.c_str(), wide.size() + 1);
    m_wide = std::move(buf);
    m_wideCap = wide.size() + 1;
    return m_wide.get();
}

void Varient::clear() {
    m_utf8.reset();
    m_utf8Cap = 0;
    m_utf8Len = 0;
    m_wide.reset();
    m_wideCap = 0;
    m_value.i = 0;
    m_type = kEmpty;
}

bool Varient::operator==(const Varient& other) const {
    if (m_type != other.m_type) return false;
    switch (m_type) {
        case kEmpty:
            return true;
        case kBool:
            return m_value.b == other.m_value.b;
        case kInt:
            return m_value.i == other.m_value.i;
        case kText: {
            // Comparing builds the wide form of both sides where it is absent, so this const call
            // can still write to both objects.
            const wchar_t* a = toStrUnicode();
            const wchar_t* b = other.toStrUnicode();
            if (!a || !b) return a == b;
            return std::wcscmp(a, b) == 0;
        }
    }
    VX_ASSERT_FAIL();
    return false;
}
