/*
 * Hands out one parser per package number, created through VexoProtocolParsers on first use. The
 * cache owns the parsers, so pointers returned by get are dangling after clear.
 */
#include "VXQuotation/Vexo/Parser/DynParserCache.h"

#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"

DynPackageParser* DynParserCache::fromSlot(Slot& slot, int package) {
    // The optional tells whether the package was asked for; the pointer inside may be null, which
    // still counts as filled.
    if (!slot) slot = VexoProtocolParsers::getInstance().getParser(package, m_push);
    return slot->get();
}

DynPackageParser* DynParserCache::get(int package) {
    switch (package) {
    case 5: return fromSlot(m_option5, package);
    case 13: return fromSlot(m_kline13, package);
    case 999: return fromSlot(m_global999, package);
    default: break;
    }
    auto it = m_parsers.find(package);
    if (it == m_parsers.end()) {
        it = m_parsers.emplace(package, VexoProtocolParsers::getInstance().getParser(package, m_push)).first;
        // The hook is copied when the parser is created, so one set later does not reach existing
        // parsers.
        if (auto* quotes = dynamic_cast<DynQuoteDPParserBase*>(it->second.get())) quotes->setReplyHook(m_snapshotReply);
    }
    return it->second.get();
}

void DynParserCache::clear() {
    m_parsers.clear();
    m_option5.reset();
    m_kline13.reset();
    m_global999.reset();
}
