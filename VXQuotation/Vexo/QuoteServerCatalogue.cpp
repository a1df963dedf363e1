// Crossing: failures of the catalogue steps go to the user-visible log
// (Halvane/Logs).
#include <algorithm>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/GlobalParamRequest.h"
#include "VXQuotation/Vexo/MarketsReply.h"
#include "VXQuotation/Vexo/Parser/GlobalParamDPParser.h"
#include "VXQuotation/Vexo/QuoteServer.h"

namespace {

// Asks for one market's name table: the whole table the first time, else
// only what changed since the version values the market keeps.
class NameTableRequestBase : public QuoteRequestInfo {
public:
    explicit NameTableRequestBase(QuoteMarketPtr market) : QuoteRequestInfo(QFT_TemplateData, 15), m_market(std::move(market)) {}

    bool start(SendRing& ring) override {
        const CodeListStamp stamp = m_market->getCodeListStamp();
        const auto id = static_cast<uint32_t>(m_market->getId());
        if (stamp.value1 == 0) return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=15|4=", id);
        return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=15|2=", stamp.value1, "|3=",
                                           stamp.value2, "|4=", id, "|8=", static_cast<uint16_t>(stamp.value3),
                                           "|9=1");
    }

    int32_t getMarketId() const { return m_market->getId(); }

private:
    QuoteMarketPtr m_market;
};

// The shared flag of one name-table pass: true until a request fails; its
// release (after the last request of the pass) runs the pass's end.
struct NameTablePass {
    std::atomic<bool> ok{true};
    std::function<void(bool)> done;
    ~NameTablePass() {
        if (done) done(ok.load());
    }
};

// A name table of the connect sequence.
class PassNameTableRequest : public NameTableRequestBase {
public:
    PassNameTableRequest(QuoteMarketPtr market, std::shared_ptr<NameTablePass> pass)
        : NameTableRequestBase(std::move(market)), m_pass(std::move(pass)) {}

    void onError(uint32_t code, std::wstring_view text) override {
        QuoteRequestInfo::onError(code, text);
        if (code == 0) return;
        Logs::getInstance().logError(kLogVXQuoteNameTables, {}, L"{}", text);
        m_pass->ok.store(false);
        VXLOG_ERR("[VXQuote] 查询码表错误");
    }

private:
    std::shared_ptr<NameTablePass> m_pass;
};

// A single name table asked for again later.
class SingleNameTableRequest : public NameTableRequestBase {
public:
    SingleNameTableRequest(QuoteMarketPtr market, QuoteServer& server)
        : NameTableRequestBase(std::move(market)), m_server(server) {}

    void onFinished() override { m_server.onNameTableReceived(getMarketId()); }
    void onError(uint32_t code, std::wstring_view text) override {
        QuoteRequestInfo::onError(code, text);
        m_server.onNameTableFailed(getMarketId());
    }

private:
    QuoteServer& m_server;
};

}  // namespace

bool QuoteServer::requestMarkets(Callback callback) {
    class MarketsRequest : public QuoteRequestInfoCallBackT {
    public:
        explicit MarketsRequest(Callback cb) : QuoteRequestInfoCallBackT(QFT_Markets, 1002, std::move(cb)) {}
        bool start(SendRing& ring) override {
            const auto [v1, v2] = QuoteDataMgr::getInstance().getMarketsVersion();
            if (v1 == 0) return FrameBuffer::addFrameUnsafe(ring, QFT_Markets, getRequestNo(), "1=1|4=1");
            return FrameBuffer::addFrameUnsafe(ring, QFT_Markets, getRequestNo(), "1=1|2=", v1, "|3=", v2, "|4=1");
        }
    };
    return request(std::make_shared<MarketsRequest>(std::move(callback)));
}

bool QuoteServer::onMarketInfo(const uint8_t* payload, uint32_t size) {
    const std::optional<MarketsReply> reply = MarketsReply::parse(payload, size);
    if (!reply) return false;
    QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
    for (const MarketsReply::Market& m : reply->markets) mgr.newUpdateMarket(m.fields, m.groups);
    // Versions of a cut reply would make the server skip what was lost.
    if (reply->complete) mgr.setMarketsVersion(reply->version1, reply->version2);
    return reply->complete;
}

void QuoteServer::onMarketsDone(uint32_t code, const std::wstring& text) {
    if (code != 0) {
        VX_ASSERT_FAIL();
        Logs::getInstance().logError(kLogVXQuoteMarkets, {}, L"{}", text);
        return;
    }
    requestMarketStatus();
    runTask([this] { runNameTablePass(); });
}

bool QuoteServer::requestMarketStatus() {
    class MarketStatusRequest : public QuoteRequestInfo {
    public:
        MarketStatusRequest() : QuoteRequestInfo(QFT_TemplateData, 17) {}
        bool start(SendRing& ring) override {
            return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=17|4=0");
        }
    };
    return request(std::make_shared<MarketStatusRequest>());
}

void QuoteServer::runNameTablePass() {
    const uint64_t generation = m_generation.load();
    auto pass = std::make_shared<NameTablePass>();
    pass->done = [this, generation](bool ok) { onNameTablePassDone(ok, generation); };
    for (const QuoteMarketPtr& market : QuoteDataMgr::getInstance().getMarkets()) {
        if (!market) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!request(std::make_shared<PassNameTableRequest>(market, pass))) {
            pass->ok.store(false);
            break;
        }
    }
}

void QuoteServer::onNameTablePassDone(bool ok, uint64_t generation) {
    // The requests of an ended connection fail with it; the connection that
    // follows runs its own pass and must not be reconnected by this one.
    // A connection already shut down moves the generation on only when its
    // receive thread ends; its own end starts the next sequence.
    if (generation != m_generation.load() || !isRunning() || !isSocketValid()) {
        VXLOG_INFO("name-table pass of an ended connection ignored");
        return;
    }
    if (!ok) {
        VXLOG_WARN("request nametables failed");
        reconnectIfCurrent(generation);
        return;
    }
    VXLOG_INFO("[VXQuote] name tables of {} markets read", QuoteDataMgr::getInstance().getMarkets().size());
    CodeInfos::getInstance().onVexoCodesUpdated();
    ++m_completedPasses;
    if (!connectPush()) reconnectIfCurrent(generation);
}

void QuoteServer::reconnectIfCurrent(uint64_t generation) {
    std::lock_guard<std::recursive_mutex> lk(m_generationMutex);
    if (generation != m_generation.load()) {
        VXLOG_INFO("reconnect asked for an ended connection ignored");
        return;
    }
    reconnectWhole();
}

void QuoteServer::reconnectWhole() {
    VXLOG_INFO("Vexo reconnect");
    // Closing from a receive or timer thread only shuts the socket down; the
    // reconnect thread then runs the whole sequence again, whose end starts the
    // push connection afresh.
    m_push.stop();
    close();
}

void QuoteServer::requestNameTable(const QuoteMarketPtr& market) {
    if (!market) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t id = market->getId();
    {
        std::unique_lock lock(m_awaitLock);
        if (!m_awaitedTables.insert(id).second) {
            VX_ASSERT_FAIL();
            return;
        }
    }
    if (request(std::make_shared<SingleNameTableRequest>(market, *this))) return;
    VXLOG_ERR("requestNameTable {} failed", id);
    std::unique_lock lock(m_awaitLock);
    m_awaitedTables.erase(id);
}

void QuoteServer::onNameTableReceived(int32_t marketId) {
    {
        std::unique_lock lock(m_awaitLock);
        if (m_awaitedTables.empty()) {
            VX_ASSERT_FAIL();
            return;
        }
        m_awaitedTables.erase(marketId);
        if (!m_awaitedTables.empty()) return;
    }
    const auto due = std::max<int64_t>(1, TimingProfile::getInstance().quoteNameTableSettle.count());
    m_tablesTimer.start(static_cast<uint32_t>(due), 0, [this] { onNameTablesSettled(); });
}

void QuoteServer::onNameTableFailed(int32_t marketId) {
    // Left in the set, the market would hold back the catalogue update of
    // every later table until the next reconnect.
    std::unique_lock lock(m_awaitLock);
    m_awaitedTables.erase(marketId);
}

void QuoteServer::onNameTablesSettled() { CodeInfos::getInstance().onVexoCodesUpdated(); }

bool QuoteServer::isNameTableAwaited(int32_t marketId) const {
    std::shared_lock lock(m_awaitLock);
    return m_awaitedTables.count(marketId) > 0;
}

void QuoteServer::clearRequests() {
    {
        std::unique_lock lock(m_awaitLock);
        m_awaitedTables.clear();
    }
    m_tablesTimer.stop();
}

bool QuoteServer::requestGlobalParam() {
    std::lock_guard<std::mutex> lk(m_globalMutex);
    if (m_globalInFlight) return false;
    m_globalInFlight = std::make_shared<GlobalParamRequest>(*this);
    request(m_globalInFlight);
    return true;
}

void QuoteServer::onGlobalParamReceived(GlobalParamRequest* req) {
    std::shared_ptr<GlobalParamRequest> done;
    {
        std::lock_guard<std::mutex> lk(m_globalMutex);
        if (m_globalInFlight && m_globalInFlight.get() != req) VX_ASSERT_FAIL();
        done = std::move(m_globalInFlight);
        const GlobalParamDPParser* parser = req ? req->getRateParser() : nullptr;
        m_globalRate.store(parser ? parser->getRate() : kDefaultGlobalRate);
    }
    VXQuotation::getInstance().setServerRiskFreeRate(m_globalRate.load());
}

void QuoteServer::onGlobalParamTimeout(GlobalParamRequest* req) {
    std::shared_ptr<GlobalParamRequest> dropped;
    {
        std::lock_guard<std::mutex> lk(m_globalMutex);
        if (m_globalInFlight && m_globalInFlight.get() != req) VX_ASSERT_FAIL();
        dropped = std::move(m_globalInFlight);
    }
    VXLOG_WARN("GlobalParam Timeout");
}
