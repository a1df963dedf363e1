#pragma once
// The entry points of the SM certificate SDK libraries ("smk_certsdk",
// "sms_certsdk", "smi_certsdk"), as CertApi looks them up by name. The SDKs
// are outside the system; this is the whole of what it calls.

#include <cstdint>

extern "C" {

// What SMCertSDK_New is given to open a handle for one user. The texts are
// narrow (system code page) and live for the call only.
struct SMCertParam {
    const char* brokerId;
    const char* brokerName;
    const char* userId;
    const char* pin;
    const char* password;
    const char* host;
    int32_t port;
    int32_t reserved;   // always -1
    int32_t timeoutMs;  // always 60000
};

// Each returns 0 on success or one of the SDK's result codes.
typedef int (*SMCertSDK_InitFn)(const char* logFile);
typedef int (*SMCertSDK_NewFn)(const SMCertParam* param, void** handle);
typedef int (*SMCertSDK_CertEnrollFn)(void* handle);
typedef void (*SMCertSDK_FreeFn)(void* handle);
typedef void (*SMCertSDK_CleanFn)();
typedef int (*SMCertSDK_CertDelayFn)(void* handle);
typedef int (*SMCertSDK_ResetPinFn)(void* handle, const char* newPin);
}
