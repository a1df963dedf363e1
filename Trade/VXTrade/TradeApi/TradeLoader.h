#pragma once
// Loads each broker's CTP trader library once, recognises its version and makes the
// library instance wrapped in the matching adapter at every connection attempt.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiExports.h"

class TradeServerInfo;
#include "Trade/VXTrade/TradeApi/TradeApi.h"

class TradeLoader {
public:
    // Library variants.
    enum : int { kUnknown = 0, kV6315 = 1, kV677 = 2, kV677SM = 3, kV679 = 4 };

    // One loaded library, made from a trade-server record's "Dll" value.
    struct CTPTradeDll {
        using CreateFn = ::CThostFtdcTraderApi* (*)(const char*);
        using VersionFn = const char* (*)();
        using CreateExFn = ::CThostFtdcTraderApiEx* (*)(::CThostFtdcTraderApi*);

        // Loads and classifies the library "<executable folder>/<dll>".
        explicit CTPTradeDll(const std::string& dll);
        ~CTPTradeDll();
        CTPTradeDll(const CTPTradeDll&) = delete;
        CTPTradeDll& operator=(const CTPTradeDll&) = delete;

        std::string dll;
        int variant = kUnknown;
        void* module = nullptr;  // null when the library could not be loaded
        CreateFn createFtdcTraderApi = nullptr;
        VersionFn getApiVersion = nullptr;
        CreateExFn createFtdcTraderApiEx = nullptr;
    };

    static TradeLoader& getInstance();

    // The entry of a trade-server record, loading its library on first use;
    // valid until program exit. Entries are found by the record's identity, so
    // two records naming the same file each have their own entry. A library
    // that failed to load stays failed until the program restarts.
    const CTPTradeDll* LoadDll(const std::shared_ptr<TradeServerInfo>& server);
    // The same for a "Dll" value without a record (the simulator's tests).
    const CTPTradeDll* LoadDll(const std::string& dll);

    // A new library instance inside the adapter of its variant, bound to `spi`;
    // {nullptr, 0} when the library is missing, of an unsupported version, or
    // refuses to make an instance or extension.
    std::pair<std::unique_ptr<TraderApi>, int> CreateTraderApi(const std::shared_ptr<TradeServerInfo>& server,
                                                               std::shared_ptr<TraderSpi> spi,
                                                               const char* flowPath);
    std::pair<std::unique_ptr<TraderApi>, int> CreateTraderApi(const std::string& dll,
                                                               std::shared_ptr<TraderSpi> spi,
                                                               const char* flowPath);

    // The variant of a library's version text (compared whole); 0 for null, empty
    // or unknown text.
    static int variantOf(const char* versionText);

private:
    TradeLoader() = default;
    std::pair<std::unique_ptr<TraderApi>, int> createFrom(const CTPTradeDll* entry, std::shared_ptr<TraderSpi> spi,
                                                          const char* flowPath);

    struct ServerEntry {
        std::shared_ptr<TradeServerInfo> server;  // kept, so its address is never reused
        std::unique_ptr<CTPTradeDll> dll;
    };

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<CTPTradeDll>> m_dlls;
    std::map<const TradeServerInfo*, ServerEntry> m_servers;
};
