/*
 * Finds the adapter address by walking the getifaddrs() list, where a hardware address and an IPv4
 * address of one adapter are separate entries joined only by name. Each Ethernet entry therefore
 * triggers a second walk for its IPv4 partner.
 */
#include "VXQuotation/Vexo/MacAddress.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <netinet/in.h>

#include "Include/VXLog.h"

namespace {

bool hasUsableIPv4(const ifaddrs* list, const char* name) {
    for (const ifaddrs* p = list; p; p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !p->ifa_name) continue;
        if (std::strcmp(p->ifa_name, name) != 0) continue;
        // Copied out rather than cast, which avoids alignment and aliasing trouble.
        sockaddr_in a;
        std::memcpy(&a, p->ifa_addr, sizeof(a));
        if (a.sin_addr.s_addr != 0) return true;
    }
    return false;
}

}  // namespace

void formatMacText(char (&buf)[kMacTextSize]) {
    buf[0] = '\0';
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        VXLOG_ERR("getifaddrs failed: {}", std::strerror(errno));
        return;
    }
    for (const ifaddrs* p = list; p; p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || !p->ifa_name) continue;
        sockaddr_ll ll;
        std::memcpy(&ll, p->ifa_addr, sizeof(ll));
        // Wireless adapters report themselves as Ethernet on Linux.
        if (ll.sll_hatype != ARPHRD_ETHER || ll.sll_halen != 6) continue;
        if (!hasUsableIPv4(list, p->ifa_name)) continue;
        const uint8_t* m = ll.sll_addr;
        // Bytes 0A 1B 2C 3D 4E 5F give "0A1B2C3D4E5F"; the limit of 12 keeps the last place for
        // the terminator.
        auto res = fmt::format_to_n(buf, kMacTextSize - 1, "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", m[0],
                                    m[1], m[2], m[3], m[4], m[5]);
        *res.out = '\0';
        break;
    }
    freeifaddrs(list);
}

const char* getMacText() {
    static char text[kMacTextSize] = {};
    static std::once_flag once;
    // An empty result is kept too: an adapter that comes up later is not noticed.
    std::call_once(once, [] { formatMacText(text); });
    return text;
}
