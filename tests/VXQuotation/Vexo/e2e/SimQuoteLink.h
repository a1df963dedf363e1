#pragma once
// A quote connection's surroundings against simulated quote servers on
// loopback, as the program finds them after a download: the reply templates
// in a folder, the quote login in the scrambled server file, the servers in
// "PublicZEZAV.xml". Without a test framework, so that benchmarks start the
// quotation facade against an in-process server the same way the tests do.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "Include/VXSecret.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace quotesim {

template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// "vxtransclnt.xml" of the simulator, written into folder and loaded.
inline bool loadTemplates(const std::filesystem::path& folder) {
    return writeBytes(folder / "vxtransclnt.xml", vxsim::kQuoteTemplates) &&
           VexoProtocolParsers::getInstance().load(true, folder.string(), folder.string());
}

// The server file "Server" with the quote login, scrambled, loaded into the configuration.
inline bool loadQuoteLogin(const std::filesystem::path& folder, const std::string& user, const std::string& password) {
    const std::string plain =
        "{\"VexoUser\":{\"UserName\":\"" + user + "\",\"Password\":\"" + password + "\",\"BrokerID\":8000}}";
    std::string scrambled(plain.size(), '\0');
    VXSecret secret;
    secret.encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                  reinterpret_cast<uint8_t*>(scrambled.data()));
    const std::string path = (folder / "Server").string();
    return writeBytes(path, scrambled) && Configs::getInstance().loadServer(path.c_str());
}

// "PublicZEZAV.xml" listing the servers (main and push ports), loaded as the
// quote-server list.
inline bool listQuoteServers(const std::filesystem::path& folder, const std::vector<const vxsim::SimQuoteServer*>& sims) {
    std::string xml = "<Root><Service type=\"RTData\"><CustomServers><ServerGroup><Servers>";
    for (const vxsim::SimQuoteServer* s : sims)
        xml += "<Server><Name>s</Name><Address port=\"" + std::to_string(s->port()) +
               "\">127.0.0.1</Address><PushPort port=\"" + std::to_string(s->pushPort()) + "\"/></Server>";
    xml += "</Servers></ServerGroup></CustomServers></Service></Root>";
    const std::string path = (folder / "PublicZEZAV.xml").string();
    return writeBytes(path, xml) && QuoteServerAddrs::getInstance().loadFiles(path.c_str(), path.c_str());
}

// The quotation facade's own connection to the one simulated server: started,
// logged in, the requests of the login answered and the push connection up.
inline bool connectFacade(const std::filesystem::path& folder, const vxsim::SimQuoteServer& sim,
                          const vxsim::SimQuoteConfig& config = {}) {
    QuoteServer& main = VXQuotation::getInstance().getQuoteServer();
    return loadTemplates(folder) && loadQuoteLogin(folder, config.user, config.password) &&
           listQuoteServers(folder, {&sim}) && main.start() && waitUntil([&] { return main.isLogined(); }) &&
           waitUntil([&] { return main.getCompletedPassCount() >= 1 && main.getPushServer().isLogined(); });
}

}  // namespace quotesim
