#pragma once
// The option-information request of one market (function 5). Its own timer
// tells OptionInfoManager when no answer came within the time-out, so the
// market may be asked again; the request itself stays pending until its
// answer or the connection's request time-out. The timer holds only a weak
// link, and the destructor stops it, so an answered request never times out.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Include/Thread/Timer.h"
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

class OptionsInfoDPParserBase;

class OptInfoRequest : public QuoteRequestInfo, public std::enable_shared_from_this<OptInfoRequest> {
public:
    explicit OptInfoRequest(int32_t marketId) : QuoteRequestInfo(183, 5), m_marketId(marketId) {}
    ~OptInfoRequest() override { m_timer.stop(); }

    // Remembers the option parsers that read this request's reply; the first
    // use drops records a reply without request left in them.
    DynPackageParser* getParser(DynParserCache& cache, int package) override;
    bool start(SendRing& ring) override;
    // Hands the records of the reply to OptionInfoManager.
    void onFinished() override;
    // A connection that ends drops the request without a record.
    void onError(uint32_t code, std::wstring_view text) override;

    int32_t getMarketId() const { return m_marketId; }

private:
    const int32_t m_marketId;
    Timer m_timer;
    std::vector<OptionsInfoDPParserBase*> m_parsers;  // owned by the connection's parser cache
};
