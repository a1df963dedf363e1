#pragma once
// The walk over the configured quote servers: a shuffled copy of the list,
// taken from the back one connect attempt at a time and reshuffled when it is
// used up, so that clients spread over the servers.

#include <memory>
#include <shared_mutex>
#include <vector>

#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"

class QuoteAddresses {
public:
    // Whether the installation lists any quote server at all.
    static bool anyConfigured();

    std::shared_mutex& lock() { return m_lock; }

    // Replaces the list with a shuffled copy of the configured servers (caller
    // holds the lock exclusively); an empty result is an assertion.
    void reloadUnsafe();
    bool emptyUnsafe() const { return m_list.empty(); }
    // Takes the last address off the list; empty when none is left.
    std::shared_ptr<const QuoteServerAddress> pop1();
    void clear();

private:
    std::shared_mutex m_lock;
    std::vector<std::shared_ptr<const QuoteServerAddress>> m_list;
};
