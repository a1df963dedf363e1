/*
 * Turns the presence of two marker files into process-wide flags, and gives the quotation
 * catalogue callbacks that read those flags at each call instead of copies of their values.
 */
#include "Halvane/AppFlags.h"

#include <filesystem>
#include <system_error>

#include "VXQuotation/CatalogueServices.h"

namespace {
bool g_debugMode = false;
bool g_godMode = false;

bool markerExists(const char* name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec) && !ec;
}
}  // namespace

namespace AppFlags {

bool isDebugMode() { return g_debugMode; }
bool isGodMode() { return g_godMode; }

void readMarkerFiles() {
    g_debugMode = markerExists("DebugMode");
    g_godMode = markerExists("GodMode");
    CatalogueServices::update([](CatalogueServices& s) {
        s.diagnosticsMode = [] { return g_godMode; };
        s.debugMode = [] { return g_debugMode; };
    });
}

}  // namespace AppFlags
