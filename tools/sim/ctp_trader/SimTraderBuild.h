#pragma once
// What distinguishes the builds of the simulated trader library that share one
// record layout: the version text and whether the extension factory is
// exported. The layout's code is compiled once and linked into each of them;
// SimTraderBuild.cpp is compiled per build.

// Declared with the exported visibility: GCC fixes a class's visibility at its
// first declaration, and a hidden one here would hide the entry points the
// library's header later declares.
#pragma GCC visibility push(default)
class CThostFtdcTraderApi;
class CThostFtdcTraderApiEx;
#pragma GCC visibility pop

namespace simctp {

// The version text this build reports (GetApiVersion and the front's greeting).
extern const char* const kTraderVersionText;

// The extension of an instance the factory made; null without one. Only the
// v6.7.7 layout defines it.
CThostFtdcTraderApiEx* newTraderEx(CThostFtdcTraderApi* api);

}  // namespace simctp
