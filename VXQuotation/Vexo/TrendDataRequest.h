#pragma once
// The trend request of one instrument (function 11) and the set of
// instruments whose trend is in flight. An instrument stays in the set while
// its request lives; the request's destructor takes it out (answered, failed,
// timed out or discarded), so the next request for it can go out. An entry
// names its request, so a request that outlives a reset of the set never
// takes out a newer one's entry.

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string_view>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

class TrendsInFlight {
public:
    // False when the instrument is in flight already.
    bool insert(const CodeKey& key, const void* request);
    void erase(const CodeKey& key, const void* request);
    void clear();
    bool contains(const CodeKey& key) const;

private:
    mutable std::shared_mutex m_lock;
    std::map<CodeKey, const void*> m_keys;
};

class TrendDataRequest : public QuoteRequestInfo {
public:
    // The whole day rather than from a bar.
    static constexpr uint16_t kWholeDay = 0xFFFF;

    TrendDataRequest(CodeKey vxKey, uint16_t startTime, std::shared_ptr<TrendsInFlight> inFlight)
        : QuoteRequestInfo(183, 11), m_key(std::move(vxKey)), m_startTime(startTime), m_inFlight(std::move(inFlight)) {}
    ~TrendDataRequest() override;

    bool start(SendRing& ring) override;
    // A connection that ends drops the request without a record.
    void onError(uint32_t code, std::wstring_view text) override;

    const CodeKey& getKey() const { return m_key; }

private:
    const CodeKey m_key;  // a quote key with its code text
    const uint16_t m_startTime;
    const std::shared_ptr<TrendsInFlight> m_inFlight;
};
