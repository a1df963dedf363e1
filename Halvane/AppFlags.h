#pragma once
// The two marker-file flags of the process ("DebugMode" and "GodMode" in the
// working folder). The entry function sets them once before anything else
// runs; every reader after that sees constant values, so no lock is needed.

namespace AppFlags {

bool isDebugMode();
bool isGodMode();
// Reads the marker files of the working folder (a file or a folder counts;
// a failed existence test counts as absent) and registers the debug flag as
// the catalogue's diagnostics mode.
void readMarkerFiles();

}  // namespace AppFlags
