/*
 * Plays scripted answers to requests through one worker thread. Request methods record the call,
 * then either return the scripted non-zero result with no callback, or post a closure that serve()
 * runs in order. m_lock guards the queue, the flags and the records, while m_script stays as
 * constructed and is read without it. Objects are made by create() and end in Release(), as
 * constructor and destructor are private.
 */
#include "tools/sim/cms/SimCmsApi.h"

#include <cstring>

namespace simcms {

SimCmsApi* SimCmsApi::create(CCmsAdminSpi* spi, Script script) { return new SimCmsApi(spi, std::move(script)); }

SimCmsApi::SimCmsApi(CCmsAdminSpi* spi, Script script) : m_spi(spi), m_script(std::move(script)) {
    released() = false;
    m_thread = std::thread([this] { serve(); });
}

SimCmsApi::~SimCmsApi() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool& SimCmsApi::released() {
    static bool flag = false;
    return flag;
}

void SimCmsApi::post(std::function<void()> work) {
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(work));
    }
    // Both serve() and drain() wait on m_changed; waking just one could pick drain() and leave the
    // worker asleep.
    m_changed.notify_all();
}

void SimCmsApi::serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            // An empty queue here means m_stop is set; work still queued at a stop is run first.
            if (m_queue.empty()) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // Runs without m_lock, because a callback may issue a new request, which locks it.
        work();
        {
            std::lock_guard lock(m_lock);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

// Not for use inside a callback: m_busy stays true until that returns, so the wait would not end.
void SimCmsApi::drain() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return m_queue.empty() && !m_busy; });
}

void SimCmsApi::connect() {
    post([this] { m_spi->OnFrontConnected(); });
}

int SimCmsApi::ReqUserLogin(CmsReqUserLoginField* request, int requestId) {
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("ReqUserLogin " + std::to_string(requestId));
        if (request) m_loginRequests.emplace_back(reinterpret_cast<const char*>(request), sizeof *request);
    }
    if (m_script.loginResult != 0) return m_script.loginResult;
    post([this] {
        CmsRspUserLoginField login{};
        CmsRspInfoField info{};
        info.errorId = m_script.loginErrorId;
        std::strncpy(info.errorMsg, m_script.loginErrorText.c_str(), sizeof info.errorMsg - 1);
        m_spi->OnRspUserLogin(&login, &info, 0, true);
    });
    return 0;
}

int SimCmsApi::ReqQryUserInfo(int requestId) {
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("ReqQryUserInfo " + std::to_string(requestId));
    }
    if (m_script.userInfoResult != 0) return m_script.userInfoResult;
    post([this] {
        const auto& accounts = m_script.accounts;
        // With no accounts, one null record flagged as last still ends the query.
        if (accounts.empty()) {
            m_spi->OnRspQryGroupAccounts(nullptr, nullptr, 0, true);
            return;
        }
        for (size_t i = 0; i < accounts.size(); ++i) {
            CmsGroupAccountField rec{};
            std::memset(rec.data, 'z', sizeof rec.data);  // every unread byte set
            rec.data[0] = accounts[i].kind;
            const std::string& t = accounts[i].text;
            // The terminator is copied too, since the bytes behind the text are 'z'.
            std::memcpy(rec.data + CmsGroupAccountField::kTextOffset, t.c_str(), t.size() + 1);
            m_spi->OnRspQryGroupAccounts(&rec, nullptr, 0, i + 1 == accounts.size());
        }
    });
    return 0;
}

void SimCmsApi::Release() {
    drain();
    released() = true;
    delete this;
}

std::vector<std::string> SimCmsApi::loginRequests() const {
    std::lock_guard lock(m_lock);
    return m_loginRequests;
}

std::vector<std::string> SimCmsApi::calls() const {
    std::lock_guard lock(m_lock);
    return m_calls;
}

}  // namespace simcms
