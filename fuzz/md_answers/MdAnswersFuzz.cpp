// The market-data library's answers to the client's subscriptions, as the
// current connection receives them: subscribed, unsubscribed and error
// answers with arbitrary records (ids without their end, ids never asked,
// any error codes and texts). Once per process the client logs in to a
// simulated front through the simulated library and subscribes three
// instruments (the front withholds its answers); each input then starts with
// all three unconfirmed and hands the answers to the current connection as
// the library's thread does.
// The input is a run of answers, each one kind byte (kind % 3: 0 subscribed,
// 1 unsubscribed, 2 error; bit 7: an error record with the answer) followed
// by the record's bytes.
// Promises checked: no answer adds or drops a subscription; an answer
// changes at most the entry of the id it names; a subscribed answer for an
// asked id confirms it, an unsubscribed one unconfirms it.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/ctp_md/SimMdFront.h"

using vxfuzz::require;
using vxfuzz::take;
using namespace std::chrono_literals;

namespace {

constexpr const char* kIds[] = {"rb2505", "rb2510", "m2505"};

template <class F>
bool eventually(F&& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return cond();
}

struct Setting {
    std::unique_ptr<simmd::SimMdFront> front;
    CodeKey keys[3];
    CTPQuota::VXQuotaCTPPrivate* instance = nullptr;

    Setting() {
        setenv("LOCALAPPDATA", vxfuzz::tempFolder().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        require(paths.chooseDataRoot() && paths.setDataRoot(), "the data folders can be set");
        TimingProfile& t = TimingProfile::getInstance();
        t.ctpMdConnectTimeout = 20s;
        t.ctpMdSubscribeResend = 24h;  // the withheld subscriptions are never sent again
        t.ctpMdPingWait = 2000ms;
        t.ctpMdPingRetryPause = 50ms;
        t.ctpPingPassTimeout = 3000ms;
        const std::string library =
            std::filesystem::relative(std::filesystem::path(SIMCTPMD), std::filesystem::path(paths.dirExeA())).string();
        require(CTPQuota::loadDLL(library), "the simulated market-data library loads");

        CodeInfos& infos = CodeInfos::getInstance();
        for (size_t i = 0; i < 3; ++i) {
            auto record = std::make_shared<CodeInfo>(CIS_TRADE);
            record->tradeCodeKey = infos.getTradeCodeKey(kIds[i]);
            record->exchangeType = i < 2 ? ET_SHFE : ET_DCE;
            record->commodityType = CT_FUTURE;
            std::unique_lock lock(infos.keyLock());
            infos.linkCodeInfoUnsafe(record->tradeCodeKey, record);
            keys[i] = record->tradeCodeKey;
        }

        front = std::make_unique<simmd::SimMdFront>(7);
        for (const char* id : kIds) front->addInstrument(id, 3500, 1);
        front->setWithholdSubscriptions(true);
        require(front->start(), "the simulated front starts");
        CTPQuoteAddrs& list = CTPQuoteAddrs::getInstance();
        list.addAddr(front->address().c_str());
        {
            std::lock_guard lock(list.mutex());
            list.startPings(false);
        }
        require(eventually([&] { return !list.isPinging(); }, 20s), "the probe pass ends");
        VXQuotaCTP& client = VXQuotaCTP::getInstance();
        require(client.start(), "the client starts");
        require(eventually([&] { return client.state() == VXQuotaCTP::kLoggedIn; }, 20s), "the client logs in");
        // The login re-registers the facade's quotes on the pool: after that, ours.
        bool reRegistered = false;
        require(eventually(
                    [&] {
                        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending())
                            reRegistered |= d.id == kMsgQuotesReRegistered;
                        return reRegistered;
                    },
                    20s),
                "the login's re-registration ends");
        {
            std::unique_lock regLock(VXQuotation::getInstance().regLock());
            require(client.regPush(CodeKeySet(std::begin(keys), std::end(keys))).empty(), "the front serves all three");
        }
        std::lock_guard lock(client.clientMutex());
        instance = client.currentInstanceUnsafe();
        require(instance != nullptr && client.subscriptionCount() == 3, "three subscriptions on a connection");
    }
    // At exit, before the client and the library go: the connection ends first.
    ~Setting() {
        VXQuotaCTP::getInstance().stop();
        front->stop();
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

CThostFtdcSpecificInstrumentField answerFor(const char* id) {
    CThostFtdcSpecificInstrumentField rec{};
    std::strncpy(rec.InstrumentID, id, sizeof rec.InstrumentID - 1);
    return rec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setting& s = setting();
    VXQuotaCTP& client = VXQuotaCTP::getInstance();
    for (const char* id : kIds) {
        CThostFtdcSpecificInstrumentField rec = answerFor(id);
        s.instance->OnRspUnSubMarketData(&rec, nullptr, 0, true);
    }
    for (const CodeKey& key : s.keys) require(client.isSubscribed(key) == false, "each input starts unconfirmed");

    while (size > 0) {
        const uint8_t kind = *data++;
        --size;
        auto rec = take<CThostFtdcSpecificInstrumentField>(data, size);
        CTP_677::CThostFtdcRspInfoField info{};
        if (kind & 0x80) info = take<CTP_677::CThostFtdcRspInfoField>(data, size);
        CTP_677::CThostFtdcRspInfoField* error = (kind & 0x80) ? &info : nullptr;
        const std::string_view id(rec.InstrumentID, strnlen(rec.InstrumentID, sizeof rec.InstrumentID));

        std::optional<bool> before[3];
        for (size_t i = 0; i < 3; ++i) before[i] = client.isSubscribed(s.keys[i]);
        switch (kind % 3) {
        case 0: s.instance->OnRspSubMarketData(&rec, error, 0, true); break;
        case 1: s.instance->OnRspUnSubMarketData(&rec, error, 0, true); break;
        default: s.instance->OnRspError(error ? error : &info, 0, true); break;
        }
        require(client.subscriptionCount() == 3, "no answer adds or drops a subscription");
        for (size_t i = 0; i < 3; ++i) {
            const std::optional<bool> after = client.isSubscribed(s.keys[i]);
            if (id != kIds[i] || kind % 3 == 2) {
                require(after == before[i], "an answer changes at most the entry of its own id");
            } else {
                require(after == (kind % 3 == 0), "an answer for an asked id sets its entry");
            }
        }
    }
    return 0;
}
