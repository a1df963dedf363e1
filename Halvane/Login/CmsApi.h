#pragma once
// The account-service client of the login window: logs a user in to the
// account service, takes the trading day from the answer, asks for the
// user's information and collects the group's trading accounts, reporting to
// an ILoginNotify. It acts only while an API object of the closed library is
// attached; the program attaches none (the login window releases one when a
// trade login starts), so in the program it stays idle.
//
// Callbacks arrive on the library's thread; the listener is called there and
// cleared after each final report, so a login reports its end once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Halvane/Login/CmsAdminApi.h"

class ILoginNotify;

class CmsApi : public CCmsAdminSpi {
public:
    static constexpr size_t kEntrySize = 734;
    static constexpr size_t kKeptBytes = 693;
    static constexpr const wchar_t* kSendLoginFailed = L"发送登录失败";
    static constexpr const wchar_t* kSendUserInfoFailed = L"请求用户信息失败";
    static constexpr const wchar_t* kTooLong = L"账号或密码过长";
    static constexpr const wchar_t* kSendingLogin = L"发送请求登录...";
    static constexpr const wchar_t* kSendingUserInfo = L"发送请求用户信息...";

    using Entry = std::array<uint8_t, kEntrySize>;

    CmsApi() = default;
    ~CmsApi();
    CmsApi(const CmsApi&) = delete;
    CmsApi& operator=(const CmsApi&) = delete;

    // The credentials of the next login (the password is wiped with the client).
    void setUser(std::wstring userId, std::wstring password);
    // Takes ownership of an API object (a previous one is released).
    void attach(CCmsAdminApi* api);
    // Releases the attached object, if any.
    void release();
    bool hasApi() const { return m_api != nullptr; }
    // Not owned; cleared after a final report.
    void setNotify(ILoginNotify* notify) { m_notify = notify; }
    ILoginNotify* notify() const { return m_notify; }

    // Fills and sends the login request.
    void login();
    const std::vector<Entry>& groupAccounts() const { return m_groupAccounts; }

    void OnFrontConnected() override;
    void OnRspUserLogin(CmsRspUserLoginField* login, CmsRspInfoField* info, int requestId, bool isLast) override;
    void OnRspQryGroupAccounts(CmsGroupAccountField* account, CmsRspInfoField* info, int requestId,
                               bool isLast) override;

    // The request record for the credentials; false (the record zeroed) when
    // the user id or password does not fit its field.
    static bool fillLogin(const std::wstring& userId, const std::wstring& password, CmsReqUserLoginField& out);

private:
    void fail(const std::wstring& text);

    std::wstring m_userId;
    std::wstring m_password;
    CCmsAdminApi* m_api = nullptr;  // owned: released, never deleted
    std::vector<Entry> m_groupAccounts;
    ILoginNotify* m_notify = nullptr;
};
