// The account service's answers as the client library hands them over, as
// arbitrary bytes: a login answer's response information, the trading day
// text, then group-account records. Whatever they hold, texts are read
// within their fields, a kept entry is the record's first 693 bytes and 41
// zero bytes, and the login ends (done or error) at most once.

#include <array>
#include <cstring>
#include <string>

#include "Halvane/Login/CmsApi.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

class Api final : public CCmsAdminApi {
public:
    int ReqUserLogin(CmsReqUserLoginField*, int) override { return 0; }
    const char* GetTradingDay() override { return day.c_str(); }
    int ReqQryUserInfo(int) override { return 0; }
    void Release() override {}
    std::string day;
};

class Notify final : public ILoginNotify {
public:
    void onLogined() override {}
    void onLoginDone() override { ++ends; }
    void onLoginError(int, const std::wstring&) override { ++ends; }
    void onLoginStatus(const std::wstring&) override {}
    int ends = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Api api;
    Notify notify;
    CmsApi client;
    client.attach(&api);
    client.setNotify(&notify);
    CmsRspInfoField info = vxfuzz::take<CmsRspInfoField>(data, size);
    const auto dayBytes = vxfuzz::take<std::array<char, 12>>(data, size);
    api.day.assign(dayBytes.data(), strnlen(dayBytes.data(), dayBytes.size()));
    client.OnRspUserLogin(nullptr, &info, 0, true);
    size_t records = 0;
    while (size > 0) {
        CmsGroupAccountField rec = vxfuzz::take<CmsGroupAccountField>(data, size);
        ++records;
        client.OnRspQryGroupAccounts(&rec, nullptr, 0, size == 0);
    }
    vxfuzz::require(notify.ends <= 1, "a login ends once");
    vxfuzz::require(client.groupAccounts().size() <= records, "no entry without its record");
    for (const CmsApi::Entry& e : client.groupAccounts()) {
        for (size_t i = CmsApi::kKeptBytes; i < e.size(); ++i) vxfuzz::require(e[i] == 0, "the tail is zero");
        vxfuzz::require(e[0] == '0', "only trading accounts are kept");
    }
    client.release();
    return 0;
}
