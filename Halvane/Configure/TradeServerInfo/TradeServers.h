#pragma once
// The process-wide list of trade servers in file order, and the answers of the
// login dialog's speed test (every front that answered since startPing).

#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"

class JArr;

class TradeServers {
public:
    // The account manager's current trade server (read under its own lock).
    using DefServerSource = std::function<TradeServerInfoPtr()>;

    static TradeServers& getInstance();

    TradeServers() = default;
    TradeServers(const TradeServers&) = delete;
    TradeServers& operator=(const TradeServers&) = delete;

    // One server per element of the file's "Servers" array (elements that are
    // not objects give an "assert" record and no server).
    static std::vector<TradeServerInfoPtr> fromJson(const JArr& servers);
    // Builds the list from "Servers"; at least one server replaces the current
    // list (true), none keeps it (false).
    bool loadServers(const JArr& servers);
    void setServers(std::vector<TradeServerInfoPtr> servers);

    std::vector<TradeServerInfoPtr> getServers() const;
    size_t size() const;
    TradeServerInfoPtr at(size_t index) const;  // empty past the end

    // The account manager's current server; without one an "assert" record
    // and the first server (empty for an empty list).
    TradeServerInfoPtr getDefTradeServerInfo() const;
    // The first server of exactly that name, else the default server.
    TradeServerInfoPtr getTradeServerInfo(std::wstring_view name) const;
    // The first server of exactly that name, else empty.
    TradeServerInfoPtr findByName(std::wstring_view name) const;
    void setDefServerSource(DefServerSource source);

    // Starts collecting answers (the list emptied) and a pass on every server.
    void startPing();
    // Stops collecting and empties the answers (the speed test closed).
    void stopPing();
    // Records one answer while collecting.
    void addOnlineAddr(const TradeServerInfoPtr& server, const CTPAddrPtr& addr);
    // The answer at index in order of arrival; empty pair past the end.
    std::pair<TradeServerInfoPtr, CTPAddrPtr> getOnlineAddr(size_t index) const;
    size_t getOnlineAddrCount() const;

private:
    mutable std::shared_mutex m_serversLock;  // servers and the default source
    std::vector<TradeServerInfoPtr> m_servers;
    DefServerSource m_defSource;

    mutable std::shared_mutex m_onlineLock;
    std::vector<std::pair<TradeServerInfoPtr, CTPAddrPtr>> m_onlineAddrs;
    bool m_pinging = false;
};
