/*
 * Reads quote servers from an XML list and hands out copies of the result. A load tries the
 * downloaded file and then the installed one, walks Root, Service and the server groups into a
 * local list, and swaps that list in under the mutex. Damaged or unknown parts are recorded and
 * skipped where possible, so one bad entry does not cost the others. Readers get a vector of
 * shared pointers and need no lock while they use it.
 */
#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"

#include <cstring>
#include <exception>
#include <string_view>

#include <sys/stat.h>

#include <pugixml.hpp>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"

namespace {

// The file lists a few dozen servers; anything near this is damaged.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

// pugixml gives an empty name for a null node, so a missing element simply does not match.
bool named(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// A cluster counts only with both a Name and a Servers element. One that lacks either is skipped,
// and the clusters after it are still read.
void loadClusterGroup(const pugi::xml_node& group, std::deque<QuoteServerAddressPtr>& list) {
    for (pugi::xml_node cluster : group.children("Cluster")) {
        const pugi::xml_node name = cluster.child("Name");
        const pugi::xml_node servers = cluster.child("Servers");
        if (!name || !servers) {
            VX_ASSERT_FAIL();
            continue;
        }
        QuoteServerAddrs::loadServers(servers, list);
    }
}

void loadServerGroup(const pugi::xml_node& group, std::deque<QuoteServerAddressPtr>& list) {
    const pugi::xml_node servers = group.child("Servers");
    if (!servers) {
        VX_ASSERT_FAIL();
        return;
    }
    QuoteServerAddrs::loadServers(servers, list);
}

void loadService(const pugi::xml_node& service, std::deque<QuoteServerAddressPtr>& list) {
    // Walks all children instead of asking for known names, so that an unexpected element is
    // noticed. Comments and text between the elements are passed over.
    for (pugi::xml_node child = service.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (named(child, "CloudService")) {
            // A missing attribute reads as an empty text and is therefore refused like an unknown
            // category.
            const std::string_view category = child.attribute("category").value();
            if (category != "Public" && category != "Private") {
                VX_ASSERT_FAIL();
                continue;
            }
            for (pugi::xml_node g = child.first_child(); g; g = g.next_sibling()) {
                if (g.type() != pugi::node_element) continue;
                // Another element name is recorded, but its content is still read as a cluster
                // group; without Cluster children it adds nothing.
                if (!named(g, "ClusterGroup")) VX_ASSERT_FAIL();
                loadClusterGroup(g, list);
            }
        } else if (named(child, "CustomServers")) {
            for (pugi::xml_node g = child.first_child(); g; g = g.next_sibling()) {
                if (g.type() != pugi::node_element) continue;
                if (!named(g, "ServerGroup")) VX_ASSERT_FAIL();
                loadServerGroup(g, list);
            }
        } else {
            VX_ASSERT_FAIL();
        }
    }
}

// Parses one copy into list; false when it is missing, oversize or not a
// quote-server list.
bool parseFile(const char* path, std::deque<QuoteServerAddressPtr>& list) {
    struct stat st {};
    // An empty path or a missing file is a normal case and fails without a log line; the other
    // failures below say why.
    if (!path || !*path || ::stat(path, &st) != 0) return false;
    // Checked before parsing, because load_file reads the whole file into memory.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        VXLOG_ERR("{} is not a quote-server list of a sane size", path);
        return false;
    }
    pugi::xml_document doc;
    try {
        const pugi::xml_parse_result r = doc.load_file(path);
        if (!r) {
            VXLOG_ERR("{} does not parse: {} at {}", path, r.description(), r.offset);
            return false;
        }
    } catch (const std::exception& e) {
        VXLOG_ERR("{} not loaded: {}", path, e.what());
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (!named(root, "Root")) {
        VXLOG_ERR("{} has no Root element", path);
        return false;
    }
    for (pugi::xml_node service : root.children("Service")) {
        // Services of another type are recorded and skipped, and do not make the file fail.
        if (std::string_view(service.attribute("type").value()) != "RTData") {
            VX_ASSERT_FAIL();
            continue;
        }
        loadService(service, list);
    }
    // Success depends on the Root element, not on the number of servers found; a list without
    // entries is accepted too.
    return true;
}

}  // namespace

int QuoteServerAddressBase::getPushPort() const {
    VX_ASSERT_FAIL();
    return 0;
}

QuoteServerAddress::QuoteServerAddress(const char* address, int port, int pushPort)
    : m_port(port), m_pushPort(pushPort) {
    if (address) {
        // strncpy writes no terminator when the source has 259 characters or more, so the last
        // byte is set by hand. A null address leaves the empty text of the member initialiser.
        std::strncpy(m_address, address, kMaxAddress);
        m_address[kMaxAddress] = 0;
    }
}

QuoteServerAddrs& QuoteServerAddrs::getInstance() {
    static QuoteServerAddrs instance;
    return instance;
}

bool QuoteServerAddrs::load() {
    const PathConfig& paths = PathConfig::getInstance();
    // A folder that is not set leaves its path empty, and parseFile turns an empty path down, so
    // the other copy still gets its turn.
    char downloaded[kMaxPath] = {};
    char installed[kMaxPath] = {};
    if (paths.dirCacheCfgA()[0]) mformat(downloaded, "{}/{}", paths.dirCacheCfgA(), kFileName);
    if (paths.dirCfgA()[0]) mformat(installed, "{}/{}", paths.dirCfgA(), kFileName);
    return loadFiles(downloaded, installed);
}

bool QuoteServerAddrs::loadFiles(const char* downloadedPath, const char* installedPath) {
    // A damaged download must not cost the installation's list: each copy is
    // tried in turn, and a failure keeps the list held so far.
    for (const char* path : {downloadedPath, installedPath}) {
        // A new list for each attempt, so entries from a copy that failed cannot mix with those of
        // the next one.
        std::deque<QuoteServerAddressPtr> list;
        if (!parseFile(path, list)) continue;
        // Parsing is done by now and the lock covers only the swap. The guard is declared after
        // the list, so it is released first and the old entries are dropped outside the lock.
        std::lock_guard g(m_mutex);
        m_servers.swap(list);
        return true;
    }
    VXLOG_ERR("no readable {}", kFileName);
    return false;
}

// Shared by cluster groups and custom groups. A server must have a Name and an Address; the name
// is only checked for, not stored.
void QuoteServerAddrs::loadServers(const pugi::xml_node& servers,
                                   std::deque<QuoteServerAddressPtr>& list) {
    for (pugi::xml_node server : servers.children("Server")) {
        const pugi::xml_node address = server.child("Address");
        if (!server.child("Name") || !address) {
            VX_ASSERT_FAIL();
            continue;
        }
        // A missing port attribute or a missing PushPort element gives port 0 rather than dropping
        // the entry.
        list.push_back(std::make_shared<QuoteServerAddress>(
            address.child_value(), address.attribute("port").as_int(0),
            server.child("PushPort").attribute("port").as_int(0)));
    }
}

std::vector<QuoteServerAddressPtr> QuoteServerAddrs::getServers() const {
    std::lock_guard g(m_mutex);
    // Copies the pointers, not the entries. An entry has no setters, so it can be shared between
    // threads, and it lives on after a later load for as long as a caller holds it.
    return {m_servers.begin(), m_servers.end()};
}
