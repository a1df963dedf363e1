#pragma once
// What distinguishes the builds of the simulated trader library that share one
// record layout: the version text and whether the extension factory is
// exported. The layout's code is compiled once and linked into each of them;
// SimTraderBuild.cpp is compiled per build.

class CThostFtdcTraderApi;
class CThostFtdcTraderApiEx;

namespace simctp {

// The version text this build reports (GetApiVersion and the front's greeting).
extern const char* const kTraderVersionText;

// The extension of an instance the factory made; null without one. Only the
// v6.7.7 layout defines it.
CThostFtdcTraderApiEx* newTraderEx(CThostFtdcTraderApi* api);

}  // namespace simctp
