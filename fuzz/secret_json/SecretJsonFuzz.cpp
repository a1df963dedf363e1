// A scrambled JSON file ("Accounts.json"): unscrambled and parsed in place by
// the reader the program uses, from a file as the program reads it.

#include "VXUtility/Json/JDoc.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vxfuzz::writeTempFile(JDocMut::kSecretFileName, data, size);
    JDocSecret doc;
    if (!doc.load(path.c_str())) return 0;
    // Read the entries the way the account list does: texts by member name.
    for (JValue entry : doc.root().toArr()) {
        (void)entry.getStr("u");
        (void)entry.get("p").toStrW();
    }
    return 0;
}
