// The quote-server list "PublicZEZAV.xml" on arbitrary bytes, read as the
// downloaded copy (the quote server sends it as a server file) with the
// installation's copy behind it.
// Promises checked: every entry's address is a terminated text of at most
// 259 characters; a copy that does not load leaves the list as it was; the
// installation's copy is taken exactly when the downloaded one does not load;
// a list is read the same way twice.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

constexpr const char* kInstalled = R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Service type="RTData"><CustomServers><ServerGroup><Servers>
<Server><Name>installed</Name><Address port="7000">installed.host</Address><PushPort port="7001"/></Server>
</Servers></ServerGroup></CustomServers></Service></Root>)";

struct Entry {
    std::string address;
    int port;
    int push;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const QuoteServerAddrs& list) {
    std::vector<Entry> out;
    for (const QuoteServerAddressPtr& e : list.getServers()) {
        const auto* a = dynamic_cast<const QuoteServerAddress*>(e.get());
        require(a != nullptr, "every entry is a quote-server address");
        require(strnlen(a->getAddress(), QuoteServerAddress::kMaxAddress + 1) <= QuoteServerAddress::kMaxAddress,
                "an address is a terminated text of at most 259 characters");
        out.push_back({a->getAddress(), a->getPort(), a->getPushPort()});
    }
    return out;
}

const std::string& installedPath() {
    static const std::string path = vxfuzz::writeTempFile(
        "installed.xml", reinterpret_cast<const uint8_t*>(kInstalled), std::strlen(kInstalled));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& installed = installedPath();
    const std::string downloaded = vxfuzz::writeTempFile(QuoteServerAddrs::kFileName, data, size);

    QuoteServerAddrs alone;
    require(alone.loadFiles(installed.c_str(), nullptr), "the installation's list loads");
    const std::vector<Entry> installedList = entries(alone);
    require(installedList.size() == 1, "the installation's list has its one server");
    const bool loads = alone.loadFiles(downloaded.c_str(), nullptr);
    const std::vector<Entry> downloadedList = entries(alone);
    if (!loads) require(downloadedList == installedList, "a copy that does not load leaves the list");

    QuoteServerAddrs both;
    require(both.loadFiles(downloaded.c_str(), installed.c_str()), "one of the two copies loads");
    const std::vector<Entry> chosen = entries(both);
    require(chosen == (loads ? downloadedList : installedList),
            "the installation's copy is taken exactly when the download does not load");
    return 0;
}
