#pragma once
// One account's simulated trader library instance connected to a simulated
// trade front, as the binding drives it: create, subscribe, register the front,
// init; authenticate and log in; release with the inert sink on another thread.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "TradeApi/RecordingSpi.h"
#include "VXConfig/Paths.h"

namespace vxtest {

inline std::string dllValue(const char* builtPath) {
    namespace fs = std::filesystem;
    return fs::relative(fs::path(builtPath), fs::path(PathConfig::getInstance().dirExeA())).string();
}

template <size_t N>
void put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

template <size_t N>
std::string get(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// One account's library instance connected to a front.
struct Session {
    std::shared_ptr<RecordingSpi> spi;
    std::unique_ptr<TraderApi> api;
    int variant = 0;

    Session(const char* library, const std::string& front,
            std::shared_ptr<RecordingSpi> sink = std::make_shared<RecordingSpi>())
        : spi(std::move(sink)) {
        auto made = TradeLoader::getInstance().CreateTraderApi(dllValue(library), spi, "");
        api = std::move(made.first);
        variant = made.second;
        if (!api) return;
        api->SubscribePublicTopic(THOST_TERT_RESTART);
        api->SubscribePrivateTopic(THOST_TERT_QUICK);
        std::string address = front;
        api->RegisterFront(address.data());
        api->Init();
    }
    // The binding's teardown: inert sink first, release on another thread.
    ~Session() {
        if (!api) return;
        auto previous = api->replaceSpi(TraderSpi::inert());
        std::thread([a = std::move(api), keep = std::move(previous)]() mutable {
            a->Release();
            a.reset();
        }).join();
    }
    bool login(const std::string& user, const std::string& password, const std::string& broker = "9999") {
        if (!spi->waitFor("OnFrontConnected")) return false;
        if (variant == TradeLoader::kV677SM) {
            CTP_677_SM::CThostFtdcReqUserLoginSMField req{};
            put(req.BrokerID, broker);
            put(req.UserID, user);
            put(req.Password, password);
            put(req.PIN, "1234");
            return api->ReqUserLoginSM(&req, 2) == 0;
        }
        CTP_677::CThostFtdcReqAuthenticateField auth{};
        put(auth.BrokerID, broker);
        put(auth.UserID, user);
        put(auth.AppID, "client_halvane_1.0");
        put(auth.AuthCode, "0000000000000000");
        if (api->ReqAuthenticate(&auth, 1) != 0 || !spi->waitFor("OnRspAuthenticate")) return false;
        CTP_677::CThostFtdcReqUserLoginField req{};
        put(req.BrokerID, broker);
        put(req.UserID, user);
        put(req.Password, password);
        put(req.ClientIPAddress, "2001:0db8:85a3:0000:0000:8a2e:0370:7334");
        return api->ReqUserLogin(&req, 2) == 0;
    }
};

}  // namespace vxtest
