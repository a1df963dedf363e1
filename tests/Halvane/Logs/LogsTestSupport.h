#pragma once
// A logged-in test account: data root in a temporary folder, the account's
// folders set, a fixed trading day.

#include <cstdlib>
#include <string>
#include <vector>

#include "Halvane/Logs/TradingDay.h"
#include "Include/VXFunctions.h"
#include "VXConfig/Paths.h"
#include "support/TestSupport.h"

namespace logstest {

struct TestAccount {
    vxtest::TempDir dir;
    explicit TestAccount(const std::wstring& id = L"12345678", int32_t day = 20240102) {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        paths.chooseDataRoot();
        paths.setDataRoot();
        paths.setAccount(id);
        setDay(day);
    }
    ~TestAccount() { setTradingDaySource(nullptr); }
    static void setDay(int32_t day) {
        setTradingDaySource([day] { return day; });
    }
    std::string logPath(int32_t day) const {
        return std::string(PathConfig::getInstance().dirAccLogA()) + "/" + std::to_string(day) + ".log";
    }
};

// The lines of a UTF-16LE log file after its byte-order mark; bom tells whether one was there.
inline std::vector<std::wstring> fileLines(const std::string& bytes, bool* bom = nullptr) {
    size_t start = 0;
    const bool hasBom = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    if (bom) *bom = hasBom;
    if (hasBom) start = 2;
    std::u16string u;
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
        u.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    const std::wstring text = from_u16(u);
    std::vector<std::wstring> lines;
    size_t pos = 0;
    for (size_t nl; (nl = text.find(L"\r\n", pos)) != std::wstring::npos; pos = nl + 2)
        lines.push_back(text.substr(pos, nl - pos));
    if (pos < text.size()) lines.push_back(text.substr(pos));
    return lines;
}

}  // namespace logstest
