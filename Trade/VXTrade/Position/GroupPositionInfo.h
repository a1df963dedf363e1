#pragma once
// The position totals of an account group: one total per instrument,
// direction and hedge flag, summed over the members' own positions, with the
// members' positions kept under each total for the expandable grid.
//
// A set of totals is built once by `update` on a fresh object and never
// changed afterwards; the group publishes it through an atomic shared pointer
// and builds a new one for every change, so readers use it without a lock.
// The totals keep the member positions they were built from alive.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "VXQuotation/VXQuoteHandler.h"

class AccGroup;
class Account;
class GroupTotalPosInfos;

class GroupTotalPosInfo : public LocalPosInfoBase {
public:
    GroupTotalPosInfo(const PosKey& key, std::weak_ptr<GroupTotalPosInfos> owner);

    // Folds one member position into the sums and averages, then lists it.
    void addMemberPos(const LocalPosInfoPtr& pos);
    // Sorted by account id; an account already listed writes a record and is listed again.
    void addAccPos(const LocalPosInfoPtr& pos);
    size_t getAccCount() const { return m_members.size(); }
    // Empty, with a record, past the end.
    LocalPosInfoPtr getAccPos(size_t index) const;

private:
    std::weak_ptr<GroupTotalPosInfos> m_owner;
    std::vector<LocalPosInfoPtr> m_members;
};

using GroupTotalPosInfoPtr = std::shared_ptr<GroupTotalPosInfo>;

class GroupTotalPosInfos : public std::enable_shared_from_this<GroupTotalPosInfos> {
public:
    explicit GroupTotalPosInfos(std::weak_ptr<AccGroup> group) : m_group(std::move(group)) {}

    // Fills this fresh object from the members' positions, in member order.
    // Each member's positions lock is held only while its list is copied.
    void update(const std::vector<std::shared_ptr<Account>>& members);
    // The total of the position's key, made and listed when absent.
    std::pair<GroupTotalPosInfoPtr, bool> getOrNewPosInfo(const PosKey& key);

    GroupTotalPosInfoPtr getPosInfo(const PosKey& key) const;
    // Every total of the instrument; with a hedge flag other than 0 only that flag's.
    std::vector<GroupTotalPosInfoPtr> getPosInfoBases(const CodeKey& code, char hedgeFlag) const;
    void getCodeKeys(CodeKeySet& keys) const;
    const std::vector<GroupTotalPosInfoPtr>& getAll() const { return m_all; }
    const std::vector<GroupTotalPosInfoPtr>& getOptions() const { return m_options; }

    // The grid's rows over a list of totals: each total, and below an expanded
    // one a row per member position.
    class PosInfos {
    public:
        using ExpandedKeys = std::set<PosKey>;
        struct Row {
            size_t index = 0;
            GroupTotalPosInfoPtr total;
            size_t memberIndex = 0;
            LocalPosInfoPtr member;
        };
        explicit PosInfos(std::vector<GroupTotalPosInfoPtr> totals) : m_totals(std::move(totals)) {}
        uint32_t getCount(const ExpandedKeys& expanded) const;
        // The zeroed row beyond the last.
        Row getPosByIndex(size_t index, const ExpandedKeys& expanded) const;

    private:
        std::vector<GroupTotalPosInfoPtr> m_totals;
    };

private:
    std::weak_ptr<AccGroup> m_group;
    std::vector<GroupTotalPosInfoPtr> m_all;      // by trade code, direction, hedge flag
    std::vector<GroupTotalPosInfoPtr> m_options;  // the option totals, same order
};

using GroupTotalPosInfosPtr = std::shared_ptr<const GroupTotalPosInfos>;
