#pragma once
// The builds of the simulated market-data library differ only in the factory
// they export; the library's code is compiled once and linked into each of
// them, SimMdBuild.cpp per build.

class CThostFtdcMdApi;

namespace simmd {

// A new instance of the simulated library.
CThostFtdcMdApi* newMdLibrary();

}  // namespace simmd
