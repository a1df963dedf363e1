// The INI reader on arbitrary text, from a file as every caller reads it;
// then every section and key is looked up again by name.

#include "VXUtility/CIni/CIni.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vxfuzz::writeTempFile("fuzz.ini", data, size);
    CIni ini;
    ini.loadFile(path);
    for (const auto& [name, section] : ini.sections()) {
        for (const auto& [key, value] : section.nodes) {
            require(ini.findNode(name, key) != nullptr, "every key read is found by its section and name");
            (void)value;
        }
    }
    return 0;
}
