/*
 * Edits a JSON tree in place through views that pair a Store, where nodes and copied texts are
 * allocated, with the Node on show. The typed adders go through the append of their container,
 * which checks the target, takes a node from the store and links it last; the adder then fills in
 * the value. The object setters reuse the first node with the key and fall back on append. Nothing
 * here frees memory: removed nodes and replaced texts stay in the store until it is destroyed.
 */
#include "VXUtility/Json/JValueMut.h"

#include <cstring>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Json/JsonNode.h"

using vxjson::Node;
using vxjson::Store;
using vxjson::Type;

// A miss keeps the document but holds no value, so lookups can be chained without a check at each
// step.
JsonMutBase JsonMutBase::get(std::string_view key) const {
    return JsonMutBase(m_doc, m_val ? m_val->find(key) : nullptr);
}

JsonMutBase JsonMutBase::getOrNewValue(const char* key) {
    // The record does not end the call: a view with a value but no document can still find an
    // existing member below; only creating one needs the store.
    if (!m_doc || !m_val) VX_ASSERT_FAIL();
    if (m_val && key) {
        if (Node* n = m_val->find(key)) return JsonMutBase(m_doc, n);
    }
    Node* n = newValue(key);
    if (!n) {
        VX_ASSERT_FAIL();
        return JsonMutBase();
    }
    return JsonMutBase(m_doc, n);
}

Node* JsonMutBase::newValue(const char* key) {
    if (!m_doc || !m_val) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (!key || m_val->type != Type::Obj) return nullptr;
    Node* n = m_doc->newNode(Type::Null);
    if (!n) return nullptr;
    // The key is set before the node is linked, so a key over the length limit leaves the object
    // unchanged.
    if (!n->setKey(key, std::strlen(key))) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    m_val->append(n);
    return n;
}

JArrMut_iterator::JArrMut_iterator(Store* doc, Node* array) : m_doc(doc) {
    if (!array) return;
    // The type is checked before first is read, because that field has a meaning only for arrays
    // and objects.
    if (array->type != Type::Arr) {
        VX_ASSERT_FAIL();
        return;
    }
    m_cur = array->first;
}

JArrMut_iterator& JArrMut_iterator::operator++() {
    if (m_cur) m_cur = m_cur->next;
    return *this;
}

// Does not look for an existing member: adding "a" twice links two nodes, both are written out,
// and find keeps answering the first.
Node* JObjMut::append(const char* key, size_t keyLen, Type type) {
    if (!m_doc || !m_val || m_val->type != Type::Obj || !key) return nullptr;
    Node* n = m_doc->newNode(type);
    if (!n) return nullptr;
    if (!n->setKey(key, keyLen)) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    m_val->append(n);
    return n;
}

void JObjMut::add(const char* key, std::wstring_view text) {
    if (!m_doc || !m_val || m_val->type != Type::Obj || !key) return;
    const char* copy = m_doc->copy(to_utf8String(text));
    if (!copy) {
        VX_ASSERT_FAIL();
        return;
    }
    if (Node* n = append(key, std::strlen(key), Type::Str)) {
        if (!n->setStr(copy, std::strlen(copy))) VX_ASSERT_FAIL();
    }
}

void JObjMut::addStr(const char* key, std::string_view text, JStr mode) {
    if (!m_doc || !m_val || m_val->type != Type::Obj || !key) return;
    // Ref stores the caller's pointer as it is. An empty view may have null data, which passes the
    // next check and is stored as "", so the node gets a real pointer.
    const char* stored = mode == JStr::Copy ? m_doc->copy(text) : text.data();
    if (!stored && !text.empty()) return;
    if (Node* n = append(key, std::strlen(key), Type::Str)) {
        if (!n->setStr(stored ? stored : "", text.size())) VX_ASSERT_FAIL();
    }
}

void JObjMut::addUInt(const char* key, uint64_t value) {
    // strlen must not see a null key, so 0 is passed and append refuses the null key itself.
    if (Node* n = append(key, key ? std::strlen(key) : 0, Type::UInt)) n->num.u = value;
}

void JObjMut::addInt(const char* key, int32_t value) {
    // The kind is signed even for a positive value: addInt("n", 5) makes an SInt node, which a
    // later setUInt treats as another type.
    if (Node* n = append(key, key ? std::strlen(key) : 0, Type::SInt)) n->num.i = value;
}

void JObjMut::addInt64(const char* key, int64_t value) {
    if (Node* n = append(key, key ? std::strlen(key) : 0, Type::SInt)) n->num.i = value;
}

void JObjMut::addBool(const char* key, bool value) {
    if (Node* n = append(key, key ? std::strlen(key) : 0, Type::Bool)) n->num.b = value;
}

void JObjMut::addDouble(const char* key, double value) {
    // NaN and infinities are accepted here, but the writer refuses them, and then the whole
    // document fails to write.
    if (Node* n = append(key, key ? std::strlen(key) : 0, Type::Real)) n->num.d = value;
}

JObjMut JObjMut::addObj(const char* key) {
    return JObjMut(m_doc, append(key, key ? std::strlen(key) : 0, Type::Obj));
}

JObjMut JObjMut::addObj(std::wstring_view key) {
    if (!m_doc || !m_val || m_val->type != Type::Obj) return JObjMut();
    const std::string utf8 = to_utf8String(key);
    // Nodes keep only a pointer to their key, so the converted key must move from the local string
    // into the store.
    const char* copy = m_doc->copy(utf8);
    if (!copy) return JObjMut();
    return JObjMut(m_doc, append(copy, utf8.size(), Type::Obj));
}

JArrMut JObjMut::addArr(const char* key) {
    return JArrMut(m_doc, append(key, key ? std::strlen(key) : 0, Type::Arr));
}

JObjMut JObjMut::getnObj(const char* key) {
    if (m_val && key) {
        if (Node* n = m_val->find(key)) {
            // A member of another type still comes back as an object view; adders on it do
            // nothing, since append checks the type again.
            if (n->type != Type::Obj) VX_ASSERT_FAIL();
            return JObjMut(m_doc, n);
        }
    }
    return addObj(key);
}

JArrMut JObjMut::getArr(const char* key) {
    Node* n = m_val && key ? m_val->find(key) : nullptr;
    if (!n) return JArrMut();
    if (n->type != Type::Arr) {
        VX_ASSERT_FAIL();
        return JArrMut();
    }
    return JArrMut(m_doc, n);
}

Node* JObjMut::setMember(const char* key, Type type) {
    if (!m_doc || !m_val || m_val->type != Type::Obj || !key) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    Node* n = m_val->find(key);
    if (!n) return append(key, std::strlen(key), type);
    if (n->type != type) {
        VX_ASSERT_FAIL();
        // Resetting changes the type and clears the value but keeps the key and the next link, so
        // the member stays in its place in the object.
        n->reset(type);
    }
    return n;
}

void JObjMut::setBool(const char* key, bool value) {
    if (Node* n = setMember(key, Type::Bool)) n->num.b = value;
}

void JObjMut::setUInt(const char* key, uint64_t value) {
    if (Node* n = setMember(key, Type::UInt)) n->num.u = value;
}

void JObjMut::setDouble(const char* key, double value) {
    if (Node* n = setMember(key, Type::Real)) n->num.d = value;
}

void JObjMut::remove(std::string_view key) {
    // A removed node keeps its own next link, so an iterator standing on it can still advance.
    if (m_val) m_val->removeAll(key);
}

JObjMut::iterator::iterator(Store* doc, Node* object, bool check) : m_doc(doc) {
    if (!check) return;
    if (!object || object->type != Type::Obj) {
        VX_ASSERT_FAIL();
        return;
    }
    m_cur = object->first;
}

std::pair<std::string_view, JsonMutBase> JObjMut::iterator::operator*() const {
    if (!m_cur) return {std::string_view(), JsonMutBase()};
    return {m_cur->keyView(), JsonMutBase(m_doc, m_cur)};
}

JObjMut::iterator& JObjMut::iterator::operator++() {
    if (m_cur) m_cur = m_cur->next;
    return *this;
}

Node* JArrMut::append(Type type) {
    if (!m_doc || !m_val || m_val->type != Type::Arr) return nullptr;
    Node* n = m_doc->newNode(type);
    if (n) m_val->append(n);
    return n;
}

JArrMut_iterator JArrMut::begin() const { return JArrMut_iterator(m_doc, m_val); }

size_t JArrMut::size() const { return isArr() ? m_val->count : 0; }

JObjMut JArrMut::addObj() { return JObjMut(m_doc, append(Type::Obj)); }

JArrMut JArrMut::addArr() { return JArrMut(m_doc, append(Type::Arr)); }

void JArrMut::addStrUnicode(std::wstring_view text) {
    // Checked before the conversion, so a wrong target leaves no unused copy in the store.
    if (!m_doc || !m_val || m_val->type != Type::Arr) return;
    const std::string utf8 = to_utf8String(text);
    const char* copy = m_doc->copy(utf8);
    if (!copy) return;
    if (Node* n = append(Type::Str)) {
        if (!n->setStr(copy, utf8.size())) VX_ASSERT_FAIL();
    }
}

void JArrMut::addStr(std::string_view text, JStr mode) {
    if (!m_doc || !m_val || m_val->type != Type::Arr) return;
    const char* stored = mode == JStr::Copy ? m_doc->copy(text) : text.data();
    if (!stored && !text.empty()) return;
    if (Node* n = append(Type::Str)) {
        if (!n->setStr(stored ? stored : "", text.size())) VX_ASSERT_FAIL();
    }
}

void JArrMut::addBool(bool value) {
    if (Node* n = append(Type::Bool)) n->num.b = value;
}

void JArrMut::addInt(int32_t value) {
    if (Node* n = append(Type::SInt)) n->num.i = value;
}

void JArrMut::addInt64(int64_t value) {
    if (Node* n = append(Type::SInt)) n->num.i = value;
}

void JArrMut::addUInt(uint32_t value) {
    if (Node* n = append(Type::UInt)) n->num.u = value;
}

void JArrMut::addNull() { append(Type::Null); }

void JArrMut::addDouble(double value) {
    if (Node* n = append(Type::Real)) n->num.d = value;
}

void JValueMut::setStrUnicode(const JsonMutDoc& doc, std::wstring_view text) {
    if (!m_val) {
        VX_ASSERT_FAIL();
        return;
    }
    const char* stored = "";
    size_t len = 0;
    if (!text.empty()) {
        if (!doc.store()) {
            VX_ASSERT_FAIL();
            return;
        }
        // Converted and copied before the reset, so a failed copy leaves the old value intact. The
        // length is in UTF-8 bytes: the single character U+00E9 gives len 2, and its copy takes 3
        // bytes with the terminator.
        const std::string utf8 = to_utf8String(text);
        stored = doc.store()->copy(utf8);
        if (!stored) {
            VX_ASSERT_FAIL();
            return;
        }
        len = utf8.size();
    }
    // setStr refuses a node that is not already a string, so the type changes first.
    m_val->reset(Type::Str);
    if (!m_val->setStr(stored, len)) VX_ASSERT_FAIL();
}

void JValueMut::setBool(bool value) {
    if (!m_val) {
        VX_ASSERT_FAIL();
        return;
    }
    // When the value was an array or object, this drops its whole list of children.
    m_val->reset(Type::Bool);
    m_val->num.b = value;
}

void JValueMut::setInt(int32_t value) {
    if (!m_val) {
        VX_ASSERT_FAIL();
        return;
    }
    m_val->reset(Type::SInt);
    m_val->num.i = value;
}
