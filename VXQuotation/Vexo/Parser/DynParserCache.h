#pragma once
// The parsers of one quote connection, created on first use per package number
// and reused for every block; used only on the connection's receive thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "VXQuotation/QuoteData.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class DynParserCache {
public:
    explicit DynParserCache(bool push) : m_push(push) {}

    // The parser of a package, or null; a package without one is asked for
    // only once.
    DynPackageParser* get(int package);
    // Destroys every parser (at the end of a connection).
    void clear();

    bool isPush() const { return m_push; }
    // Called with every snapshot a reply (not a push) carried; set before
    // the first block is parsed.
    void setSnapshotReplyHook(std::function<void(const QuoteDataPtr&)> hook) { m_snapshotReply = std::move(hook); }

private:
    using Slot = std::optional<std::unique_ptr<DynPackageParser>>;
    DynPackageParser* fromSlot(Slot& slot, int package);

    bool m_push;
    std::function<void(const QuoteDataPtr&)> m_snapshotReply;
    std::map<int, std::unique_ptr<DynPackageParser>> m_parsers;
    // Packages 5, 13 and 999 skip the map lookup.
    Slot m_option5, m_kline13, m_global999;
};
