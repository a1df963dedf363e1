#pragma once
// The builds of the simulated market-data library differ only in the factory
// they export; the library's code is compiled once and linked into each of
// them, SimMdBuild.cpp per build.

// Declared with the exported visibility: GCC fixes a class's visibility at its
// first declaration, and a hidden one here would hide the entry points the
// library's header later declares.
#pragma GCC visibility push(default)
class CThostFtdcMdApi;
#pragma GCC visibility pop

namespace simmd {

// A new instance of the simulated library.
CThostFtdcMdApi* newMdLibrary();

}  // namespace simmd
