/*
 * Gives typed read access to parsed nodes without owning them. A view holds one node pointer; an
 * empty view answers false to the type questions, so lookups can be chained through absent keys.
 * The conversions raise the assertion and return the default on a wrong type, while getStr and
 * getRgba fall back quietly. Arrays and objects are chains of sibling nodes that the iterators
 * walk. Views are usable only while the document keeps its nodes.
 */
#include "VXUtility/Json/JValue.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Json/JsonNode.h"

using vxjson::Node;
using vxjson::Type;

// False for an empty view too: an absent key is not a JSON null.
template <class NodeT>
bool JValueBase<NodeT>::isNull() const { return m_val && m_val->type == Type::Null; }
template <class NodeT>
bool JValueBase<NodeT>::isBool() const { return m_val && m_val->type == Type::Bool; }
template <class NodeT>
bool JValueBase<NodeT>::isUInt() const { return m_val && m_val->type == Type::UInt; }
template <class NodeT>
bool JValueBase<NodeT>::isSInt() const { return m_val && m_val->type == Type::SInt; }
template <class NodeT>
bool JValueBase<NodeT>::isInt() const { return isUInt() || isSInt(); }
template <class NodeT>
bool JValueBase<NodeT>::isReal() const { return m_val && m_val->type == Type::Real; }
template <class NodeT>
bool JValueBase<NodeT>::isStr() const { return m_val && m_val->type == Type::Str; }
template <class NodeT>
bool JValueBase<NodeT>::isArr() const { return m_val && m_val->type == Type::Arr; }
template <class NodeT>
bool JValueBase<NodeT>::isObj() const { return m_val && m_val->type == Type::Obj; }

// Takes a Bool node only; the numbers 0 and 1 give def.
template <class NodeT>
bool JValueBase<NodeT>::toBool(bool def) const {
    if (isBool()) return m_val->num.b;
    VX_ASSERT_FAIL();
    return def;
}

template <class NodeT>
int32_t JValueBase<NodeT>::toInt(int32_t def) const {
    // Keeps the low 32 bits without a range check: 4294967295 becomes -1 and 4294967296 becomes 0.
    if (isUInt()) return static_cast<int32_t>(static_cast<uint32_t>(m_val->num.u));
    if (isSInt()) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(m_val->num.i)));
    VX_ASSERT_FAIL();
    return def;
}

template <class NodeT>
int64_t JValueBase<NodeT>::toInt64(int64_t def) const {
    if (isSInt()) return m_val->num.i;
    // Values above the signed range are refused rather than wrapped: 9223372036854775808 gives
    // def.
    if (isUInt() && m_val->num.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(m_val->num.u);
    VX_ASSERT_FAIL();
    return def;
}

// An SInt node gives def whatever its value.
template <class NodeT>
uint64_t JValueBase<NodeT>::toUInt(uint64_t def) const {
    if (isUInt()) return m_val->num.u;
    VX_ASSERT_FAIL();
    return def;
}

// Integer nodes are not converted; they give def.
template <class NodeT>
double JValueBase<NodeT>::toDouble(double def) const {
    if (isReal()) return m_val->num.d;
    VX_ASSERT_FAIL();
    return def;
}

// A JSON null is an accepted "no number" here and raises no assertion, while an absent value does.
template <class NodeT>
std::optional<double> JValueBase<NodeT>::toDouble() const {
    if (isNull()) return std::nullopt;
    if (isReal()) return m_val->num.d;
    VX_ASSERT_FAIL();
    return std::nullopt;
}

template <class NodeT>
const char* JValueBase<NodeT>::toStr(const char* def) const {
    if (isStr()) return m_val->str ? m_val->str : "";
    VX_ASSERT_FAIL();
    return def;
}

template <class NodeT>
std::string_view JValueBase<NodeT>::toUtf8(std::string_view def) const {
    if (isStr()) return m_val->strView();
    VX_ASSERT_FAIL();
    return def;
}

template <class NodeT>
std::wstring JValueBase<NodeT>::toStrW(std::wstring_view def) const {
    if (isStr()) return to_wideFromUtf8(m_val->strView());
    VX_ASSERT_FAIL();
    return std::wstring(def);
}

// The member templates are defined in this source file, so other files can link only against the
// node types instantiated here.
template class JValueBase<const Node>;
template class JValueBase<Node>;

JValue JValue::get(std::string_view key) const {
    return JValue(m_val ? m_val->find(key) : nullptr);
}

JArr JValue::toArr() const {
    if (isArr()) return JArr(m_val);
    VX_ASSERT_FAIL();
    return JArr();
}

const char* JValue::getStr(std::string_view key, const char* def) const {
    const Node* n = m_val ? m_val->find(key) : nullptr;
    if (!n || n->type != Type::Str) return def;
    return n->str ? n->str : "";
}

namespace {

// Reads "rgba(r,g,b,a)"; false when the text is no such colour or its alpha
// cannot be scaled into 8 bits' worth of an int.
bool parseRgba(const char* text, uint32_t& out) {
    int r = 0, g = 0, b = 0;
    double a = 0;
    // The count reaches 4 once the alpha is read, so text after it has no influence.
    if (std::sscanf(text, "rgba(%d,%d,%d,%lf)", &r, &g, &b, &a) != 4) return false;
    // For "rgba(255,128,0,0.5)" scaled is 127.5 and alpha 127, so out becomes 0x7F0080FF: red in
    // the lowest byte, alpha in the highest.
    const double scaled = a * 255;
    // Converting a double outside the range of int32_t is undefined, so such values and NaN are
    // turned away first.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483648.0) return false;
    const auto alpha = static_cast<int32_t>(scaled);  // truncated toward zero
    // Unsigned arithmetic: components are not range-checked and wrap as packed.
    out = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
          static_cast<uint32_t>(b) * 65536u + static_cast<uint32_t>(alpha) * 16777216u;
    return true;
}

}  // namespace

// A text that is no colour is taken as the name of another key in the same object. With a = "b"
// and b = "rgba(0,0,0,1)", asking for a gives 0xFF000000. With a = "b" and b = "a" the second step
// meets a again and gives def.
uint32_t JValue::getRgba(std::string_view key, uint32_t def) const {
    // Names already followed; a theme's alias chain is short.
    std::vector<std::string_view> visited{key};
    for (;;) {
        const Node* n = m_val ? m_val->find(key) : nullptr;
        if (!n || n->type != Type::Str || !n->str) return def;
        uint32_t colour = 0;
        // The copy supplies the terminating zero sscanf needs, which a string_view does not
        // promise.
        if (parseRgba(std::string(n->strView()).c_str(), colour)) return colour;
        key = n->strView();
        for (std::string_view seen : visited)
            if (seen == key) return def;
        visited.push_back(key);
    }
}

JArr_iterator::JArr_iterator(const Node* array) {
    if (!array) return;
    if (array->type != Type::Arr) {
        VX_ASSERT_FAIL();
        return;
    }
    m_cur = array->first;
}

// Advancing at the end stays at the end.
JArr_iterator& JArr_iterator::operator++() {
    if (m_cur) m_cur = m_cur->next;
    return *this;
}

JArr_iterator JArr::begin() const { return JArr_iterator(m_val); }

// Anything but an array counts as empty, without an assertion.
size_t JArr::size() const { return isArr() ? m_val->count : 0; }

JValue JArr::get(size_t index) const {
    if (!isArr() || index >= m_val->count) return JValue();
    const Node* n = m_val->first;
    // Walks the chain from the first element, so a loop over indexes takes quadratic time; the
    // iterator visits each element once.
    for (size_t i = 0; i < index && n; ++i) n = n->next;
    return JValue(n);
}

JObj::iterator::iterator(const Node* object) {
    if (!object) return;
    if (object->type != Type::Obj) {
        VX_ASSERT_FAIL();
        return;
    }
    m_cur = object->first;
}

std::pair<std::string_view, JValue> JObj::iterator::operator*() const {
    if (!m_cur) return {std::string_view(), JValue()};
    // A member's node carries both its key and its value, so one pointer serves for the pair.
    return {m_cur->keyView(), JValue(m_cur)};
}

JObj::iterator& JObj::iterator::operator++() {
    if (m_cur) m_cur = m_cur->next;
    return *this;
}

size_t JObj::size() const { return isObj() ? m_val->count : 0; }
