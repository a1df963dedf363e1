#pragma once
// A spread detail position as far as the registry needs it now: its id and
// the accounts of its legs, read from its stored form ("ad0" element 1 the
// id, "ab1" the legs, each leg's "adl0" element 0 its account id). Volumes,
// batches, prices and states join it with the spread positions' own work.

#include <cstdint>
#include <memory>
#include <vector>

class JValue;

class ArbDPosInfo {
public:
    explicit ArbDPosInfo(const JValue& obj);
    ArbDPosInfo(const ArbDPosInfo&) = delete;
    ArbDPosInfo& operator=(const ArbDPosInfo&) = delete;

    int32_t getID() const { return m_id; }
    // True when any leg belongs to the account.
    bool hasAccount(int32_t accountId) const;

private:
    int32_t m_id = 0;
    std::vector<int32_t> m_legAccounts;
};

using ArbDPosInfoRef = std::shared_ptr<ArbDPosInfo>;
