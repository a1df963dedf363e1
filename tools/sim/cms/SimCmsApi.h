#pragma once
// A simulated API object of the account service's client library: it keeps
// the callback interface it was made for, answers each request from its own
// thread (never inside the request call) as the test scripted, and records
// the requests. connect() reports the connection up, as the library does
// once it reached the service. Released through Release(), which waits for
// the answers still queued.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Login/CmsAdminApi.h"

namespace simcms {

class SimCmsApi final : public CCmsAdminApi {
public:
    // A group-account record: its kind and the text at byte 115.
    struct Account {
        char kind = '0';
        std::string text;
    };
    struct Script {
        int loginResult = 0;         // what ReqUserLogin returns
        int userInfoResult = 0;      // what ReqQryUserInfo returns
        int loginErrorId = 0;        // the login answer's error id
        std::string loginErrorText;  // sent in the system code page
        std::string tradingDay = "20240612";
        std::vector<Account> accounts;
    };

    static SimCmsApi* create(CCmsAdminSpi* spi, Script script);

    void connect();
    // Waits until every queued answer was delivered.
    void drain();

    int ReqUserLogin(CmsReqUserLoginField* request, int requestId) override;
    const char* GetTradingDay() override { return m_script.tradingDay.c_str(); }
    int ReqQryUserInfo(int requestId) override;
    void Release() override;

    // The login requests received, as bytes.
    std::vector<std::string> loginRequests() const;
    std::vector<std::string> calls() const;
    // Set by Release (read after it, through a pointer the test kept).
    static bool& released();

private:
    SimCmsApi(CCmsAdminSpi* spi, Script script);
    ~SimCmsApi();
    void post(std::function<void()> work);
    void serve();

    CCmsAdminSpi* m_spi;
    Script m_script;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::vector<std::string> m_loginRequests;
    std::vector<std::string> m_calls;
    std::thread m_thread;
};

}  // namespace simcms
