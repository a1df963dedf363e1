#pragma once
// The quote servers of the own quote protocol, from "PublicZEZAV.xml": the
// downloaded copy in the data configuration folder, else the installation's.
// Each load replaces the whole list at once; copies handed out earlier keep
// their entries.

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace pugi {
class xml_node;
}

class QuoteServerAddressBase {
public:
    virtual ~QuoteServerAddressBase() = default;
    // The base has no push port: an "assert" record and 0.
    virtual int getPushPort() const;
};

class QuoteServerAddress : public QuoteServerAddressBase {
public:
    static constexpr size_t kMaxAddress = 259;

    // The address is cut to 259 characters.
    QuoteServerAddress(const char* address, int port, int pushPort);

    const char* getAddress() const { return m_address; }
    int getPort() const { return m_port; }
    int getPushPort() const override { return m_pushPort; }

private:
    char m_address[kMaxAddress + 1] = {};
    int m_port = 0;
    int m_pushPort = 0;
};

using QuoteServerAddressPtr = std::shared_ptr<QuoteServerAddressBase>;

class QuoteServerAddrs {
public:
    static constexpr const char* kFileName = "PublicZEZAV.xml";

    static QuoteServerAddrs& getInstance();

    QuoteServerAddrs() = default;
    QuoteServerAddrs(const QuoteServerAddrs&) = delete;
    QuoteServerAddrs& operator=(const QuoteServerAddrs&) = delete;

    // Loads from the folder table's downloaded and installation folders.
    bool load();
    // The first file that parses (with a Root element) replaces the list; when
    // neither does, false and the current list stays.
    bool loadFiles(const char* downloadedPath, const char* installedPath);

    // Appends one entry per valid Server of a Servers element, in order.
    static void loadServers(const pugi::xml_node& servers,
                            std::deque<QuoteServerAddressPtr>& list);

    std::vector<QuoteServerAddressPtr> getServers() const;

private:
    mutable std::mutex m_mutex;
    std::deque<QuoteServerAddressPtr> m_servers;
};
