/*
 * Drives a login as a chain of library callbacks: the connection sends a request built from the
 * stored credentials, the login answer sets the trading day and asks for user information, and
 * group-account answers are gathered until the last one reports completion. Credentials and
 * listener must be set before the front connects, because OnFrontConnected sends at once. Failure
 * and completion both drop the listener, so a further login needs setNotify again to be heard.
 */
#include "Halvane/Login/CmsApi.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/TradeDates.h"

CmsApi::~CmsApi() {
    release();
    std::fill(m_password.begin(), m_password.end(), L'\0');
}

void CmsApi::setUser(std::wstring userId, std::wstring password) {
    std::fill(m_password.begin(), m_password.end(), L'\0');
    m_userId = std::move(userId);
    m_password = std::move(password);
}

// The argument must not be the object already attached, since that one is released first.
void CmsApi::attach(CCmsAdminApi* api) {
    release();
    m_api = api;
}

void CmsApi::release() {
    if (!m_api) return;
    CCmsAdminApi* api = m_api;
    // Cleared before Release so that a callback made during it finds no API object.
    m_api = nullptr;
    api->Release();
}

void CmsApi::fail(const std::wstring& text) {
    ILoginNotify* notify = m_notify;
    // Detached before the call, so a listener that the callback installs is not wiped afterwards.
    m_notify = nullptr;
    if (notify) notify->onLoginError(0, text);
}

bool CmsApi::fillLogin(const std::wstring& userId, const std::wstring& password, CmsReqUserLoginField& out) {
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.version, "0000", 4);
    // A text that does not fit its field is refused whole, never cut.
    const size_t user = to_narrowA(userId.c_str(), out.userId, sizeof out.userId);
    const size_t pass = to_narrowA(password.c_str(), out.password, sizeof out.password);
    if (user > sizeof out.userId || pass > sizeof out.password) {
        explicit_bzero(&out, sizeof out);
        return false;
    }
    return true;
}

void CmsApi::login() {
    CmsReqUserLoginField request;
    const bool filled = fillLogin(m_userId, m_password, request);
    if (!filled) {
        // Sending a cut user id or password would log in someone else, or fail
        // without a word.
        fail(kTooLong);
        return;
    }
    // With no API object, -1 takes the same failure path as a refused send.
    const int sent = m_api ? m_api->ReqUserLogin(&request, 0) : -1;
    explicit_bzero(&request, sizeof request);
    if (sent != 0) {
        fail(kSendLoginFailed);
        return;
    }
    if (m_notify) m_notify->onLoginStatus(kSendingLogin);
}

void CmsApi::OnFrontConnected() { login(); }

void CmsApi::OnRspUserLogin(CmsRspUserLoginField*, CmsRspInfoField* info, int, bool) {
    if (info && info->errorId != 0) {
        if (m_notify) fail(to_wide(std::string_view(info->errorMsg, strnlen(info->errorMsg, sizeof info->errorMsg))));
        return;
    }
    if (!m_api) {
        VX_ASSERT_FAIL();
        return;
    }
    const char* day = m_api->GetTradingDay();
    // Reading up to 9 characters lets an overlong text show as size 9 and be refused, not cut to
    // 8; "20240115" becomes 20240115.
    const std::string_view dayText = day ? std::string_view(day, strnlen(day, 9)) : std::string_view();
    // Only a whole yyyymmdd day is taken; anything else keeps the day as it was.
    uint32_t value = 0;
    bool wellFormed = dayText.size() == 8;
    for (char c : dayText) {
        wellFormed = wellFormed && c >= '0' && c <= '9';
        if (wellFormed) value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (wellFormed) TradeDates::getInstance().startNewTradingDayUnsafe(value);
    else VX_ASSERT_FAIL();
    if (m_api->ReqQryUserInfo(0) != 0) {
        fail(kSendUserInfoFailed);
        return;
    }
    if (m_notify) m_notify->onLoginStatus(kSendingUserInfo);
}

void CmsApi::OnRspQryGroupAccounts(CmsGroupAccountField* account, CmsRspInfoField*, int, bool isLast) {
    if (account) {
        const char kind = account->data[0];
        const char* text = account->data + CmsGroupAccountField::kTextOffset;
        const bool hasText = text[0] != 0;
        if (kind == '0') {
            if (!hasText) VX_ASSERT_FAIL();
            // Zero-initialised because only 693 of the 734 bytes are copied; the last 41 stay
            // zero.
            Entry entry{};
            std::memcpy(entry.data(), account->data, kKeptBytes);
            m_groupAccounts.push_back(entry);
        } else if (kind == '1') {
            if (hasText) VX_ASSERT_FAIL();
        } else if (!isLast) {
            // An unknown kind in the last answer still falls through, so the login reports its
            // end.
            VX_ASSERT_FAIL();
            return;
        }
    }
    if (!isLast) return;
    ILoginNotify* notify = m_notify;
    m_notify = nullptr;
    if (notify) notify->onLoginDone();
}
