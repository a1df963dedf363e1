/*
 * Turns a trade-server record or a library name into a ready trader adapter. LoadDll finds or
 * creates a cached CTPTradeDll, whose constructor opens the library, fetches its exports and maps
 * its version text to a variant. createFrom then makes a library instance, the optional extension
 * on top of it, and the adapter that fits the variant. One mutex guards both cache maps; instances
 * are made outside it, since an entry does not change after construction.
 */
#include "Trade/VXTrade/TradeApi/TradeLoader.h"

#include <dlfcn.h>

#include <cstring>

#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimTrader.h"
#include "VXConfig/Paths.h"

namespace {

struct VersionRow {
    const char* text;
    int variant;
};

// Build date and time are part of the text: another build is another library.
constexpr VersionRow kVersions[] = {
    {"v6.3.15_20230412 14:52:04.1708", TradeLoader::kV6315},
    {"v6.7.7_20240607 15:51:36.7347", TradeLoader::kV677},
    {"v6.7.7_P3_SM_20240626 15:19:06.7593", TradeLoader::kV677SM},
    {"v6.7.9_P1_20250319 10:58:13.9561", TradeLoader::kV679},
};

// Longest version text looked at; library texts are short.
constexpr size_t kMaxVersionText = 256;
// Characters of a path the program accepts (a 260-character buffer).
constexpr size_t kMaxPathChars = kMaxPath - 1;

// Ends an instance the loader cannot hand out, through the interface of its variant.
void releaseInstance(int variant, ::CThostFtdcTraderApi* instance) {
    // The interfaces do not declare the same virtual functions, so Release has to go through the
    // one the library was built with; through another, the call could land on a different
    // function.
    switch (variant) {
    case TradeLoader::kV6315:
        reinterpret_cast<CTP_Sim::CThostFtdcTraderApi*>(instance)->Release();
        break;
    case TradeLoader::kV677:
        reinterpret_cast<CTP_677::CThostFtdcTraderApi*>(instance)->Release();
        break;
    case TradeLoader::kV677SM:
        reinterpret_cast<CTP_677_SM::CThostFtdcTraderApi*>(instance)->Release();
        break;
    default:
        VX_ASSERT_FAIL();
        break;
    }
}

template <class Adapter>
std::unique_ptr<TraderApi> makeAdapter(std::shared_ptr<TraderSpi> spi, TradeAsset::CThostFtdcTraderApiEx* ex,
                                       ::CThostFtdcTraderApi* instance) {
    auto adapter = std::make_unique<Adapter>(std::move(spi), ex);
    // The instance arrives under the global type of the exported function. The cast is right only
    // because createFrom picks the adapter by the library's variant.
    adapter->attach(reinterpret_cast<typename Adapter::LibApi*>(instance));
    return adapter;
}

}  // namespace

int TradeLoader::variantOf(const char* versionText) {
    if (!versionText) return kUnknown;
    size_t len = strnlen(versionText, kMaxVersionText);
    if (len == 0) return kUnknown;
    for (const auto& row : kVersions) {
        // The text must match whole: "v6.7.7" has 6 characters against 29 in the v6.7.7 row, so it
        // stays unknown. Equal lengths also keep memcmp inside both texts.
        if (len == std::strlen(row.text) && std::memcmp(versionText, row.text, len) == 0) return row.variant;
    }
    return kUnknown;
}

TradeLoader::CTPTradeDll::CTPTradeDll(const std::string& dllIn) : dll(dllIn) {
    std::string path = fmt::format("{}/{}", PathConfig::getInstance().dirExeA(), dll);
    // Counts wide characters rather than bytes, so a folder name with multi-byte characters is not
    // refused early. An early return leaves the exports null, which createFrom takes as no
    // library.
    if (dll.empty() || to_wide(path).size() > kMaxPathChars) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("load dll failed: {}", dll);
        return;
    }
    // RTLD_LOCAL keeps the libraries apart, since they export the same function names; RTLD_NOW
    // makes an unresolved function fail here instead of at its first call.
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        VX_ASSERT_FAIL();
        const char* why = dlerror();
        VXLOG_ERR("load dll failed: {}", dll);
        VXLOG_INFO("dlopen {}: {}", path, why ? why : "");
        return;
    }
    // dlsym gives null for an export the library lacks. Without the create or the version function
    // createFrom makes nothing; without the Ex function it goes on with no extension.
    createFtdcTraderApi = reinterpret_cast<CreateFn>(dlsym(module, kExportCreateFtdcTraderApi));
    getApiVersion = reinterpret_cast<VersionFn>(dlsym(module, kExportGetApiVersion));
    createFtdcTraderApiEx = reinterpret_cast<CreateExFn>(dlsym(module, kExportCreateFtdcTraderApiEx));
    if (getApiVersion) {
        const char* text = getApiVersion();
        variant = variantOf(text);
        if (text && text[0] && variant == kUnknown) {
            VX_ASSERT_FAIL();
            VXLOG_ERR("unknown trader library version {} in {}", std::string(text, strnlen(text, kMaxVersionText)),
                      dll);
        }
    }
    VXLOG_INFO("trader library {} loaded, variant {}", dll, variant);
}

TradeLoader::CTPTradeDll::~CTPTradeDll() {
    // An instance still releasing on a pool thread runs the module's code: its
    // pages stay mapped until the process is gone.
    if (module && TraderApi::liveCount() == 0) dlclose(module);
}

TradeLoader& TradeLoader::getInstance() {
    static TradeLoader loader;
    return loader;
}

const TradeLoader::CTPTradeDll* TradeLoader::LoadDll(const std::string& dll) {
    std::lock_guard lock(m_mutex);
    auto it = m_dlls.find(dll);
    if (it == m_dlls.end()) {
        // The lock is held through the load, so two threads asking for one library at once get the
        // same entry. Nothing erases entries and the map holds them by pointer, so the result
        // stays valid after the lock is gone.
        auto [pos, inserted] = m_dlls.emplace(dll, std::make_unique<CTPTradeDll>(dll));
        if (!VX_ASSERT(inserted)) return nullptr;
        it = pos;
    }
    return it->second.get();
}

const TradeLoader::CTPTradeDll* TradeLoader::LoadDll(const std::shared_ptr<TradeServerInfo>& server) {
    if (!VX_ASSERT(server)) return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_servers.find(server.get());
    if (it == m_servers.end()) {
        ServerEntry entry{server, std::make_unique<CTPTradeDll>(to_narrowString(server->getDll()))};
        auto [pos, inserted] = m_servers.emplace(server.get(), std::move(entry));
        if (!VX_ASSERT(inserted)) return nullptr;
        it = pos;
    }
    return it->second.dll.get();
}

std::pair<std::unique_ptr<TraderApi>, int> TradeLoader::CreateTraderApi(const std::shared_ptr<TradeServerInfo>& server,
                                                                        std::shared_ptr<TraderSpi> spi,
                                                                        const char* flowPath) {
    return createFrom(LoadDll(server), std::move(spi), flowPath);
}

std::pair<std::unique_ptr<TraderApi>, int> TradeLoader::CreateTraderApi(const std::string& dll,
                                                                        std::shared_ptr<TraderSpi> spi,
                                                                        const char* flowPath) {
    return createFrom(LoadDll(dll), std::move(spi), flowPath);
}

std::pair<std::unique_ptr<TraderApi>, int> TradeLoader::createFrom(const CTPTradeDll* entry,
                                                                   std::shared_ptr<TraderSpi> spi,
                                                                   const char* flowPath) {
    if (!entry || !entry->createFtdcTraderApi) return {nullptr, 0};
    const std::string& dll = entry->dll;
    // Only a recognised interface may be called: an unknown library is not asked for
    // an instance that could then only be ended through a guessed interface.
    if (entry->variant < kV6315 || entry->variant > kV677SM) {
        // A v6.7.9 library is recognised as variant 4 but refused here, as is an unknown one with
        // 0; only 1 to 3 have an adapter.
        VX_ASSERT_FAIL();
        VXLOG_ERR("no adapter for trader library {} (variant {})", dll, entry->variant);
        return {nullptr, 0};
    }
    ::CThostFtdcTraderApi* instance = entry->createFtdcTraderApi(flowPath ? flowPath : "");
    if (!instance) {
        VXLOG_ERR("trader library {} made no instance", dll);
        return {nullptr, 0};
    }
    TradeAsset::CThostFtdcTraderApiEx* ex = nullptr;
    if (entry->createFtdcTraderApiEx) {
        ex = reinterpret_cast<TradeAsset::CThostFtdcTraderApiEx*>(entry->createFtdcTraderApiEx(instance));
        if (!ex) {
            VXLOG_ERR("trader library {} made no extension", dll);
            // No adapter owns the instance yet, so it must be ended here. An Ex export that
            // returns null is a failure, unlike a missing one.
            releaseInstance(entry->variant, instance);
            return {nullptr, 0};
        }
    }
    std::unique_ptr<TraderApi> adapter;
    switch (entry->variant) {
    case kV6315:
        adapter = makeAdapter<CTP_Sim::CTPTrader>(std::move(spi), ex, instance);
        break;
    case kV677:
        adapter = makeAdapter<CTP_677::CTPTrader>(std::move(spi), ex, instance);
        break;
    default:
        // The range check above leaves only kV677SM for this branch.
        adapter = makeAdapter<CTP_677_SM::CTPTrader>(std::move(spi), ex, instance);
        break;
    }
    return {std::move(adapter), entry->variant};
}
