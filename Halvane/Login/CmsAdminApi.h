#pragma once
// The account service's client library as this program sees it: the API
// object the client calls and the callback interface it implements. The
// library is closed and outside the system; these are our own declarations
// of what the client passes and reads, nothing more. No code of the program
// creates an API object.

#include <cstdint>

// The login request, 188 bytes, zero-filled before use.
struct CmsReqUserLoginField {
    char reserved0[9];
    char version[11];   // "0000"
    char userId[16];    // system code page, NUL-terminated
    char password[41];  // system code page, NUL-terminated
    char reserved1[111];
};
static_assert(sizeof(CmsReqUserLoginField) == 188);

// Response information: an error id (0 success) and its text.
struct CmsRspInfoField {
    int32_t errorId;
    char errorMsg[81];  // system code page; read within the field
};

// The login answer; the client reads none of its fields.
struct CmsRspUserLoginField {
    char data[188];
};

// One group account as the library delivers it: byte 0 the entry kind
// ('0' a trading account, '1' another entry), a text at byte 115.
struct CmsGroupAccountField {
    static constexpr size_t kTextOffset = 115;
    char data[693];
};

class CCmsAdminSpi {
public:
    virtual void OnFrontConnected() {}
    virtual void OnFrontDisconnected(int /*reason*/) {}
    virtual void OnRspUserLogin(CmsRspUserLoginField* /*login*/, CmsRspInfoField* /*info*/, int /*requestId*/,
                                bool /*isLast*/) {}
    virtual void OnRspQryUserInfo(void* /*info*/, CmsRspInfoField* /*rsp*/, int /*requestId*/, bool /*isLast*/) {}
    virtual void OnRspQryGroupAccounts(CmsGroupAccountField* /*account*/, CmsRspInfoField* /*info*/,
                                       int /*requestId*/, bool /*isLast*/) {}
    virtual void OnRspError(CmsRspInfoField* /*info*/, int /*requestId*/, bool /*isLast*/) {}

protected:
    ~CCmsAdminSpi() = default;
};

class CCmsAdminApi {
public:
    // Each request answers 0 when it was sent.
    virtual int ReqUserLogin(CmsReqUserLoginField* request, int requestId) = 0;
    // The trading day of the login, "yyyymmdd", or an empty text.
    virtual const char* GetTradingDay() = 0;
    virtual int ReqQryUserInfo(int requestId) = 0;
    // Ends the object; it must not be used afterwards.
    virtual void Release() = 0;

protected:
    ~CCmsAdminApi() = default;
};
