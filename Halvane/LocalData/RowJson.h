#pragma once
// The compact JSON text of an object's save into an empty object: the form a
// row of "local.db" and a record of the write-ahead journal both hold.

#include <string>

#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValueMut.h"
#include "VXUtility/Json/JsonNode.h"

namespace localdata {

// False (the text untouched) when the save gives no valid JSON.
template <class Save>
bool rowJson(Save&& save, std::string& out) {
    JDocMut doc;
    doc.create();
    save(static_cast<JObjMut&>(doc));
    JsonText text(doc);
    if (!text.isValid()) return false;
    out = text.text();
    return true;
}

// The same text appended to `out`, without a copy of its own: a journal
// record is built in one kept buffer. False (`out` as it was) on failure.
template <class Save>
bool appendRowJson(Save&& save, std::string& out) {
    JDocMut doc;
    doc.create();
    save(static_cast<JObjMut&>(doc));
    return vxjson::append(static_cast<const JsonMutBase&>(doc).node(), out);
}

}  // namespace localdata
