/*
 * Holds a sorted, duplicate-free index of the trades that members made for the group. add() files
 * the keys, and getTradedInfoRef() turns a position in the index back into the member's own record
 * through AccountMgr. One shared mutex guards the entries, and an index stays meaningful just
 * until the next insert or removal.
 */
#include "Trade/VXTrade/Account/GroupTradedInfos.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/TradedInfo.h"

namespace {

// The tuple refers to the entry's own strings, so the entry must outlive the comparison. Ids
// compare as text: "10" sorts before "9".
auto keyOf(const GroupTradedInfos::Entry& e) { return std::tie(e.tradeId, e.exchangeId, e.accountId); }

}  // namespace

bool GroupTradedInfos::add(int32_t accountId, const TradedInfo& trade) {
    Entry entry{accountId, trade.exchangeId, trade.tradeID.c_str()};
    std::unique_lock lock(m_lock);
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), entry,
                               [](const Entry& a, const Entry& b) { return keyOf(a) < keyOf(b); });
    if (at != m_entries.end() && keyOf(*at) == keyOf(entry)) return false;
    m_entries.insert(at, std::move(entry));
    return true;
}

std::shared_ptr<TradedInfo> GroupTradedInfos::getTradedInfoRef(size_t index) const {
    Entry entry;
    {
        std::shared_lock lock(m_lock);
        if (index >= m_entries.size()) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        // The entry is copied so that the account and trade lookups run without this lock.
        entry = m_entries[index];
    }
    const AccountRef account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(entry.accountId));
    if (!account) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return account->positionSuit().trades().getTradedInfo(entry.tradeId, entry.exchangeId);
}

size_t GroupTradedInfos::size() const {
    std::shared_lock lock(m_lock);
    return m_entries.size();
}

void GroupTradedInfos::clear() {
    std::unique_lock lock(m_lock);
    m_entries.clear();
}

void GroupTradedInfos::removeAccount(int32_t accountId) {
    std::unique_lock lock(m_lock);
    // Entries are sorted by trade id first, so one account's entries are scattered and the whole
    // deque is scanned.
    std::erase_if(m_entries, [accountId](const Entry& e) { return e.accountId == accountId; });
}

std::deque<GroupTradedInfos::Entry> GroupTradedInfos::entries() const {
    std::shared_lock lock(m_lock);
    return m_entries;
}
