#pragma once
// The global-parameter request (package 999): at most one in flight per
// connection. Its own 5-second timer drops it when no answer comes; the timer
// holds only a weak link, and the destructor stops it, so an answered request
// never times out.

#include <memory>

#include "Include/Thread/Timer.h"
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

class QuoteServer;
class GlobalParamDPParser;

class GlobalParamRequest : public QuoteRequestInfo, public std::enable_shared_from_this<GlobalParamRequest> {
public:
    explicit GlobalParamRequest(QuoteServer& server) : QuoteRequestInfo(183, 999), m_server(server) {}
    ~GlobalParamRequest() override { m_timer.stop(); }

    DynPackageParser* getParser(DynParserCache& cache, int package) override;
    bool start(SendRing& ring) override;
    void onFinished() override;

    // The parser that read the reply; null before one arrived.
    const GlobalParamDPParser* getRateParser() const { return m_parser; }

private:
    QuoteServer& m_server;
    Timer m_timer;
    const GlobalParamDPParser* m_parser = nullptr;  // owned by the connection's parser cache
};
