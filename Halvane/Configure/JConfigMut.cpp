/*
 * Appends nested arrays to a JSON array: the new node comes from the same document, and the
 * returned view fills it in place.
 */
#include "Halvane/Configure/JConfigMut.h"

#include "Include/VXLog.h"
#include "VXUtility/Json/JsonNode.h"

JConfigMut::JConfigArrMut JConfigMut::JConfigArrMut::addArr() {
    if (!m_doc || !isArr()) {
        VX_ASSERT_FAIL();
        return JConfigArrMut();
    }
    vxjson::Node* n = m_doc->newNode(vxjson::Type::Arr);
    if (!n) {
        VX_ASSERT_FAIL();
        return JConfigArrMut();
    }
    m_val->append(n);
    return JConfigArrMut(m_doc, n);
}
