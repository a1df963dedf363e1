#pragma once
// The main quote connection against simulated quote servers on loopback: a
// catalogue and templates in a private folder, the login in a scrambled server
// file, the servers in "PublicZEZAV.xml", and short time-outs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXSecret.h"
#include "Include/VXTiming.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tests/VXQuotation/Vexo/e2e/SimQuoteLink.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace quotetest {

constexpr int32_t kMarket = 1;
inline const std::vector<std::string> kCodes = {"rb2505", "hc2505", "i2505"};

using quotesim::waitUntil;

// Records of the main connection with this text in the user-visible log.
// A record filed by a connection's thread while this reads moves every row
// down one, so the row read last comes again at the next index: each record is
// counted once.
inline size_t logCount(const std::wstring& text, bool error) {
    Logs::LogFile& log = Logs::getInstance().ordinary();
    std::unordered_set<const Logs::LogMsg*> counted;
    for (size_t i = 0; i < log.size(); ++i) {
        Logs::LogMsgPtr m = log.at(i);
        if (m && m->type == kLogVXQuote && m->isError == error && m->text == text) counted.insert(m.get());
    }
    return counted.size();
}
inline bool hasLog(const std::wstring& text, bool error) { return logCount(text, error) > 0; }

// A template-data request with a completion callback that records its outcome.
struct Outcome {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::wstring>> calls;
    size_t count() {
        std::lock_guard<std::mutex> lk(mutex);
        return calls.size();
    }
    std::pair<uint32_t, std::wstring> first() {
        std::lock_guard<std::mutex> lk(mutex);
        return calls.empty() ? std::pair<uint32_t, std::wstring>{99, L""} : calls.front();
    }
};

class SnapshotRequest : public QuoteRequestInfoCallBackT {
public:
    SnapshotRequest(std::string code, std::shared_ptr<Outcome> outcome)
        : QuoteRequestInfoCallBackT(QFT_TemplateData, 10,
                                    [outcome](uint32_t code, const std::wstring& text) {
                                        std::lock_guard<std::mutex> lk(outcome->mutex);
                                        outcome->calls.emplace_back(code, text);
                                    }),
          m_code(std::move(code)) {}
    bool start(SendRing& ring) override {
        return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=10|2=1  |3=", uint32_t(kMarket),
                                           "|4=", m_code, "|6=0");
    }

private:
    std::string m_code;
};

class QuoteServerTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        TimingProfile& t = TimingProfile::getInstance();
        t.quoteRequestTimeout = std::chrono::milliseconds(300);
        t.quoteReconnectPause = std::chrono::milliseconds(50);
        ASSERT_TRUE(quotesim::loadTemplates(dir.str()));
        double price = 3500;
        for (const std::string& code : kCodes) {
            auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
            record->tradeCodeKey = infos().getTradeCodeKey(code);
            record->vxCodeKey = infos().getVXCodeKey(kMarket, code);
            record->priceRate = 100;
            record->name = L"测试";
            {
                std::unique_lock lock(infos().keyLock());
                infos().addCodeInfoUnsafe(record);
            }
            market.addInstrument(kMarket, code, price, 1);
            price += 100;
        }
        setLogin("vexo", "secret");
    }

    // Starts a simulated server and lists every started one as a quote server.
    vxsim::SimQuoteServer& addServer(vxsim::SimQuoteConfig config = {}) {
        sims.push_back(std::make_unique<vxsim::SimQuoteServer>(market, config));
        EXPECT_TRUE(sims.back()->start());
        std::vector<const vxsim::SimQuoteServer*> listed;
        for (const auto& s : sims) listed.push_back(s.get());
        EXPECT_TRUE(quotesim::listQuoteServers(dir.str(), listed));
        return *sims.back();
    }

    void setLogin(const std::string& user, const std::string& password) {
        ASSERT_TRUE(quotesim::loadQuoteLogin(dir.str(), user, password));
    }

    // Logged in, and the requests that follow every login answered, so a
    // test's own requests and faults meet a quiet connection.
    bool startAndLogIn() {
        return server->start() && waitUntil([&] { return server->isLogined(); }) &&
               waitUntil([&] { return server->getCompletedPassCount() >= 1; });
    }

    static QuoteDataPtr snapshot(const std::string& code) {
        return VXQuotation::getInstance().getQuoteData(infos().getTradeCodeKey(code));
    }

    void TearDown() override {
        server.reset();
        sims.clear();
        CatalogTest::TearDown();
    }

    vxsim::SimMarket market{7};
    std::vector<std::unique_ptr<vxsim::SimQuoteServer>> sims;
    std::unique_ptr<QuoteServer> server = std::make_unique<QuoteServer>();
};

}  // namespace quotetest
