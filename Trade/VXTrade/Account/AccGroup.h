#pragma once
// An account group as far as the account manager keeps it: id, name (at most
// 31 UTF-16 code units), the multiple flag, and the members sorted by id.

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Trade/VXTrade/Account/AccAndGroupBase.h"
#include "Trade/VXTrade/Account/Account.h"

using AccRefSet = std::vector<AccountRef>;

class AccGroup : public AccAndGroupBase {
public:
    static constexpr size_t kMaxName = 31;

    // A new group takes its id from the manager's counter.
    explicit AccGroup(std::wstring_view name);
    AccGroup(uint32_t id, std::wstring_view name, bool multiple);

    // The name as it is kept: the first 31 code units.
    static std::wstring cutName(std::wstring_view name) { return std::wstring(name.substr(0, kMaxName)); }

    int32_t getType() const override { return kGroup; }
    bool isLogined() const override;
    std::wstring getShowName() const override { return getName(); }
    void setDefSelected(bool) override {}
    // Asks every logged-in member.
    bool queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) override;
    using SelAccGroupBase::queryMaxOrderVolume;

    std::wstring getName() const;
    void setName(std::wstring_view name);
    // The pinyin initials of the name, for name search.
    std::wstring getSearchKey() const;
    bool isMultiple() const { return m_multiple; }
    AccRefSet getAccs() const;
    size_t getAccCount() const;

    // Membership, kept sorted by id; the manager calls these under its lock.
    void _addAcc(const AccountRef& account);
    void _removeAcc(uint32_t accountId);
    void _clearAccs();
    // The money block becomes the sum of the members' blocks.
    void calcMoneyUnsafe();
    // Installs a member while the manager loads, in load order.
    void _addAcc0(const AccountRef& account);

    // The group as the store sees it; shares the group's ownership.
    std::shared_ptr<StoredGroup> storedRef();
    // The group a store view stands for; null for a foreign view.
    static std::shared_ptr<AccGroup> fromStored(const std::shared_ptr<StoredGroup>& stored);

private:
    class Stored : public StoredGroup {
    public:
        explicit Stored(AccGroup& group) : m_group(group) {}
        int32_t getID() const override { return static_cast<int32_t>(m_group.getID()); }
        std::wstring getName() const override { return m_group.getName(); }
        bool isMultipleVolume() const override { return m_group.isMultiple(); }
        AccGroup& group() const { return m_group; }

    private:
        AccGroup& m_group;
    };

    mutable std::shared_mutex m_lock;
    std::wstring m_name;
    std::wstring m_searchKey;
    bool m_multiple = true;
    AccRefSet m_accs;
    Stored m_stored{*this};
};

using AccGroupRef = std::shared_ptr<AccGroup>;

// Orders of the manager's lists.
struct LessAccRefByID {
    bool operator()(const AccountRef& a, const AccountRef& b) const;
};
