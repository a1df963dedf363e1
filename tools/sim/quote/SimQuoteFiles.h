#pragma once
// What the simulated quote server hands out after a login besides quotes:
// server files from a folder on disk (one per test), the market list with its
// session groups, market status, per-market name tables (full, or only what
// changed since the version the client names) and the global parameter.
//
// Files: a requested name is read relative to "<root>/cfg", so
// "../block/block.ini" is "<root>/block/block.ini"; names that leave the root
// are answered with an error. A file's time is its modification time, in
// local time, as the client compares it.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sim/SimStatus.h"
#include "tools/sim/quote/SimEncoder.h"

namespace vxsim {

class SimMarket;

struct SimGroup {
    std::string code;
    std::u16string name;
    uint8_t type = 0;
    uint8_t value2 = 1;
    std::vector<std::pair<uint16_t, uint16_t>> sessions;  // HHMM as sent (a night may be sent past 2400)
};

struct SimInstrument {
    std::string code;
    std::u16string name;
    float priceTick = 1;
    uint8_t decimals = 0;
    uint16_t volumeUnit = 1;
    int32_t priceRate = 100;
    uint8_t group = 0;
    int32_t multiple = 10;
};

struct SimMarketDef {
    uint16_t id = 0;
    std::u16string name;
    std::string code;
    std::vector<SimGroup> groups;
};

// Markets, status, name tables and the global parameter; thread-safe.
class SimCatalogue {
public:
    void addMarket(SimMarketDef market, std::vector<SimInstrument> instruments, uint8_t status = 1);
    // One change of a market's instruments: the table's version goes up by one,
    // and a client at the previous version gets only this change.
    void changeInstruments(uint16_t marketId, std::vector<SimInstrument> added, std::vector<SimInstrument> modified,
                           std::vector<std::string> removed);
    void setStatus(uint16_t marketId, uint8_t status);
    void setGlobalRate(float percent);
    int32_t tableVersion(uint16_t marketId) const;

    // Payload of the markets reply (type 181); cut inside the last record when asked.
    std::string marketsPayload(bool cut = false) const;
    // Name table of a market for a client at a version (0: none yet).
    std::optional<BlockContent> nameTable(uint16_t marketId, int32_t clientVersion) const;
    std::optional<BlockContent> statusBlock(uint16_t marketId) const;
    std::vector<uint16_t> marketIds() const;
    BlockContent globalParam() const;
    // "market,code" of every listed instrument the market model does not
    // quote: a client would ask for its snapshot and never get one.
    std::vector<std::string> unquoted(const SimMarket& market) const;

private:
    struct Market {
        SimMarketDef def;
        std::map<std::string, SimInstrument> instruments;
        uint8_t status = 1;
        int32_t version = 1;
        // The last change, from version - 1.
        std::vector<std::pair<SimInstrument, int>> change;  // instrument, row action
    };

    mutable std::mutex m_mutex;
    std::map<uint16_t, Market> m_markets;
    float m_ratePercent = 2.5f;
};

// The file part of the protocol (type 182).
class SimFileStore {
public:
    enum class Fault { None, Overrun, HugeTotal, BadNames };

    explicit SimFileStore(std::string root = {}) : m_root(std::move(root)) {}

    // The reply payloads to one file request (several for a wildcard set), or
    // none when the file is missing or the name leaves the root.
    std::optional<std::vector<std::string>> reply(const std::string& request, Fault fault) const;

    // Sets a file's modification time from local yyyymmdd and HHMMSS (tests).
    static bool setFileTime(const std::string& path, uint32_t date, uint32_t time);
    // Writes the server's reply templates as "<root>/cfg/vxtransclnt.xml"
    // unless the folder holds its own, so that a client can read the replies.
    static SimStatus provideTemplates(const std::string& root, const std::string& templates);

private:
    std::optional<std::string> resolve(const std::string& name) const;

    std::string m_root;
};

}  // namespace vxsim
