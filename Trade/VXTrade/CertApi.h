#pragma once
// One SM-certificate operation for one account: finds the certificate server
// the account's SM trader library reports, loads the certificate SDK that the
// server's scheme names (from the executable's folder), opens an SDK handle for
// the account and runs enrolment, validity extension or a PIN reset. The login
// dialogs make one short-lived object per operation, on the UI thread;
// destroying it frees the handle (once), cleans the SDK up and unloads it.
//
// Every operation answers null on success or the text to show.

#include <string>
#include <string_view>

#include "Trade/VXTrade/CertSdk.h"

class TradeBase;

class CertApi {
public:
    static constexpr size_t kMaxHostChars = 63;

    CertApi() = default;
    ~CertApi() { unload(); }
    CertApi(const CertApi&) = delete;
    CertApi& operator=(const CertApi&) = delete;

    // Opens the SDK handle for the account with that PIN (null or empty: the
    // stored PIN, else the password).
    const wchar_t* load(TradeBase* account, const char* pin);
    // Enrols the user's certificate; the PIN is the given text or else the password.
    const wchar_t* certEnroll(TradeBase* account, const wchar_t* pin);
    // Extends the certificate's validity.
    const wchar_t* certDelay(TradeBase* account);
    // Sets a new PIN: the given text or else the password.
    const wchar_t* resetPin(TradeBase* account, const wchar_t* newPin);
    void unload();

    static const wchar_t* errorText(int code);

    // The parts of a certificate-server address "smX://host:port".
    struct Address {
        const char* library = nullptr;  // file name of the SDK
        std::string host;
        int port = 0;
    };
    // Null with `out` filled, or the error text.
    static const wchar_t* parseAddress(std::string_view address, Address& out);

    // The folder the SDKs are loaded from: the executable's, unless set (tests).
    static void setSdkFolder(std::string folder);

    bool isLoaded() const { return m_module != nullptr; }

private:
    bool loadLibrary(const char* fileName);
    // After a successful load: the operation's result; a failure frees the handle.
    const wchar_t* finish(int result);

    void* m_module = nullptr;
    void* m_handle = nullptr;
    SMCertSDK_InitFn m_init = nullptr;
    SMCertSDK_NewFn m_new = nullptr;
    SMCertSDK_CertEnrollFn m_certEnroll = nullptr;
    SMCertSDK_FreeFn m_free = nullptr;
    SMCertSDK_CleanFn m_clean = nullptr;
    SMCertSDK_CertDelayFn m_certDelay = nullptr;
    SMCertSDK_ResetPinFn m_resetPin = nullptr;
};
