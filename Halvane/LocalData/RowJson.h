#pragma once
// The compact JSON text of an object's save into an empty object: the form a
// row of "local.db" and a record of the write-ahead journal both hold.

#include <string>

#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValueMut.h"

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

}  // namespace localdata
