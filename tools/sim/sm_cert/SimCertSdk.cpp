// A simulated SM certificate SDK: the seven SMCertSDK_* entry points with
// results a test scripts per function, and a log of every call with its
// arguments. Built once per scheme letter (smk, sms, smi) and once without
// SMCertSDK_ResetPin, the shape of an SDK that lacks an export. The control
// functions (SimCertSDK_*) are reached by a test through its own dlopen of the
// same file, which also keeps the state alive between the program's loads.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Trade/VXTrade/CertSdk.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
    std::mutex lock;
    std::map<std::string, int> results;  // function -> result, 0 when not scripted
    std::vector<std::string> calls;
    std::set<void*> handles;
    std::string joined;
    int nextHandle = 1;
};

State& state() {
    static State s;
    return s;
}

int record(const std::string& function, const std::string& call) {
    State& s = state();
    std::lock_guard g(s.lock);
    s.calls.push_back(call);
    auto it = s.results.find(function);
    return it == s.results.end() ? 0 : it->second;
}

std::string text(const char* p) { return p ? std::string(p) : std::string("(null)"); }

}  // namespace

SIM_EXPORT int SMCertSDK_Init(const char* logFile) { return record("Init", "Init " + text(logFile)); }

SIM_EXPORT int SMCertSDK_New(const SMCertParam* param, void** handle) {
    if (!param || !handle) {
        record("New", "New (null)");
        return 0xA000200;  // the SDK's "empty parameter"
    }
    std::string call = "New " + text(param->brokerId) + "|" + text(param->brokerName) + "|" + text(param->userId) +
                       "|" + text(param->pin) + "|" + text(param->password) + "|" + text(param->host) + "|" +
                       std::to_string(param->port) + "|" + std::to_string(param->reserved) + "|" +
                       std::to_string(param->timeoutMs);
    int result = record("New", call);
    if (result != 0) return result;
    State& s = state();
    std::lock_guard g(s.lock);
    *handle = reinterpret_cast<void*>(static_cast<intptr_t>(s.nextHandle++) << 4);
    s.handles.insert(*handle);
    return 0;
}

SIM_EXPORT int SMCertSDK_CertEnroll(void* handle) { return record("CertEnroll", handle ? "CertEnroll" : "CertEnroll (null)"); }

SIM_EXPORT void SMCertSDK_Free(void* handle) {
    State& s = state();
    std::lock_guard g(s.lock);
    // A handle freed twice, or never opened, is what the tests look for.
    s.calls.push_back(s.handles.erase(handle) ? "Free" : "Free (unknown handle)");
}

SIM_EXPORT void SMCertSDK_Clean() { record("Clean", "Clean"); }

SIM_EXPORT int SMCertSDK_CertDelay(void* handle) { return record("CertDelay", handle ? "CertDelay" : "CertDelay (null)"); }

#ifndef SIM_CERT_NO_RESET_PIN
SIM_EXPORT int SMCertSDK_ResetPin(void* handle, const char* newPin) {
    return record("ResetPin", std::string(handle ? "ResetPin " : "ResetPin (null) ") + text(newPin));
}
#endif

// ---- control ----

// Every later call of `function` ("Init", "New", "CertEnroll", "CertDelay",
// "ResetPin") answers `result`.
SIM_EXPORT void SimCertSDK_SetResult(const char* function, int result) {
    State& s = state();
    std::lock_guard g(s.lock);
    s.results[text(function)] = result;
}

// The calls so far, one a line; valid until the next control call.
SIM_EXPORT const char* SimCertSDK_Log() {
    State& s = state();
    std::lock_guard g(s.lock);
    s.joined.clear();
    for (const auto& c : s.calls) s.joined += c + "\n";
    return s.joined.c_str();
}

// Open handles (freed ones are gone).
SIM_EXPORT int SimCertSDK_OpenHandles() {
    State& s = state();
    std::lock_guard g(s.lock);
    return static_cast<int>(s.handles.size());
}

SIM_EXPORT void SimCertSDK_Reset() {
    State& s = state();
    std::lock_guard g(s.lock);
    s.results.clear();
    s.calls.clear();
    s.handles.clear();
}
