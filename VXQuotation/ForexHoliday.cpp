// Crossing: the holiday tables also serve the trade layer's order dates
// (Trade/VXTrade), which cannot read them itself.
#include "VXQuotation/ForexHoliday.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXUtility/CIni/CIni.h"

namespace {

constexpr size_t kMaxPathChars = 260;
// A holiday file is a few kilobytes; refuse anything absurd before reading it.
constexpr std::streamoff kMaxHolidayFileBytes = 4 << 20;

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Leading decimal digits after optional blanks; false when there are none or
// the number does not fit.
bool parseDecimal(std::string_view text, long& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 99999999) return false;
    }
    if (i == start) return false;
    value = v;
    return true;
}

bool readWholeFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxHolidayFileBytes) return false;
    in.seekg(0, std::ios::beg);
    data.assign(static_cast<size_t>(size), '\0');
    return static_cast<bool>(in.read(data.data(), size));
}

// Builds the holiday set `name` of `year` from its section.
std::shared_ptr<HolidayInfo> buildHoliday(const std::string& name, long year, const CIni::Section& section) {
    auto holiday = std::make_shared<HolidayInfo>(name, static_cast<uint32_t>(year));
    for (const auto& [monthKey, value] : section.nodes) {
        long month = 0;
        if (!parseDecimal(monthKey, month) || month < 1 || month > 12) {
            VXLOG_WARN("Holiday {}: month \"{}\" skipped", name, monthKey);
            continue;
        }
        std::string_view items(value ? value : "");
        while (!items.empty()) {
            const size_t comma = items.find(',');
            const std::string_view item = items.substr(0, comma);
            items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
            if (item.find('[') != std::string_view::npos) continue;
            long day = 0;
            if (!parseDecimal(item, day) || day < 1 || day > 31) {
                VXLOG_WARN("Holiday {}: day \"{}\" of month {} skipped", name, item, month);
                continue;
            }
            holiday->_addDay(static_cast<uint32_t>(year * 10000 + month * 100 + day));
        }
    }
    return holiday;
}

}  // namespace

ForexHoliday& ForexHoliday::getInstance() {
    static ForexHoliday s_instance;
    return s_instance;
}

double ForexHoliday::getRiskFreeRate() const { return riskFreeRate_.load(); }

std::shared_ptr<const HolidayInfos> ForexHoliday::getHolidays() const {
    std::shared_lock lock(holidayLock_);
    return holidays_;
}

void ForexHoliday::setFirstHolidaysHook(std::function<void()> hook) {
    std::lock_guard lock(hookLock_);
    firstHolidaysHook_ = std::move(hook);
}

// --- forex ---------------------------------------------------------------------

std::wstring ForexHoliday::loadForex() {
    const PathConfig& paths = PathConfig::getInstance();
    std::string path = fmt::format("{}/{}", paths.dirCacheCfgA(), kForexFile);
    if (!fileExists(path)) path = fmt::format("{}/{}", paths.dirCfgA(), kForexFile);
    return loadForexFile(path);
}

std::wstring ForexHoliday::loadForexFile(const std::string& path) {
    CIni ini;
    if (!ini.loadFile(path)) {
        VXLOG_ERR("loadForex {} failed", path);
        return L"加载外汇数据失败";
    }
    auto section = ini.sections().find(std::string_view("FOREX"));
    if (section == ini.sections().end()) return L"加载外汇数据失败，找不到FOREX";
    const char* value = ini.findNode(section->second, "riskfree");
    if (!value) return L"加载外汇数据失败，找不到RISKFREE";

    char* end = nullptr;
    errno = 0;
    const double percent = std::strtod(value, &end);
    // A value that is no number must not turn into a 0 % rate.
    if (end == value || errno == ERANGE || !isValidNumber(percent)) {
        VXLOG_ERR("loadForex {}: riskfree \"{}\" is no number", path, value);
        return L"加载外汇数据失败，找不到RISKFREE";
    }
    riskFreeRate_.store(percent / 100);
    VXLOG_INFO("riskfree {}", percent);
    return {};
}

// --- holidays ----------------------------------------------------------------------

bool ForexHoliday::parseHolidays(const CIni& ini, HolidayInfos& tables, std::wstring& error) {
    static const std::regex s_yearSection("holiday-(\\w+)", std::regex::icase);
    const auto& sections = ini.sections();
    auto it = sections.lower_bound(std::string_view("holiday"));
    if (it == sections.end()) {
        error = L"加载节假日数据失败， 没有找到节假日信息";
        return false;
    }
    for (; it != sections.end(); ++it) {
        std::smatch match;
        if (!std::regex_search(it->first, match, s_yearSection)) break;
        long year = 0;
        if (!parseDecimal(match.str(1), year) || year < 1 || year > 9999) {
            VXLOG_WARN("Holiday section [{}] names no year; skipped", it->first);
            continue;
        }
        for (const auto& [market, setName] : it->second.nodes) {
            if (!setName || !*setName) continue;
            const std::string name = fmt::format("{}-{}", setName, year);
            HolidayInfoPtr holiday = tables.getHoliday(name);
            if (!holiday) {
                auto setSection = sections.find(std::string_view(name));
                if (setSection == sections.end()) {
                    VXLOG_WARN("Holiday {} not found", name);
                    continue;
                }
                auto built = buildHoliday(name, year, setSection->second);
                tables.addHoliday(built);
                holiday = std::move(built);
            }
            tables.addMarketInfo(market, holiday);
        }
    }
    return true;
}

void ForexHoliday::clearHolidays() {
    QuoteDataMgr::getInstance().updateHolidays(nullptr);
    setOrderDateHolidayPredicate(nullptr);
    std::unique_lock lock(holidayLock_);
    holidays_ = nullptr;
}

void ForexHoliday::reset() {
    clearHolidays();
    riskFreeRate_.store(INVALID_VALUE);
}

std::wstring ForexHoliday::loadHoliday(std::string_view folder, std::string_view name) {
    if (folder.empty() || name.empty()) return L"加载节假日数据失败，路径或文件名为空";
    std::string path = fmt::format("{}/{}", folder, name);
    if (path.size() >= kMaxPathChars) {
        VX_ASSERT_FAIL();
        path.resize(kMaxPathChars - 1);
    }
    std::string data;
    CIni ini;
    if (!readWholeFile(path, data) || !ini.loadBuffer(data)) {
        VXLOG_ERR("loadHoliday {} failed", path);
        return L"加载节假日数据失败";
    }
    auto tables = std::make_shared<HolidayInfos>();
    std::wstring error;
    if (!parseHolidays(ini, *tables, error)) return error;

    QuoteDataMgr::getInstance().updateHolidays(tables);
    bool first;
    {
        std::unique_lock lock(holidayLock_);
        first = !holidays_ || holidays_->getCalendars().empty();
        holidays_ = tables;
    }
    VXLOG_INFO("loadHoliday {}: {} holiday sets, {} markets", path, tables->getCalendars().size(),
               tables->getMarkets().size());
    // Order dates of night orders step back over these holidays too.
    setOrderDateHolidayPredicate([tables](int32_t yyyymmdd) {
        return !tables->getMarkets().empty() && tables->isHoliday(static_cast<uint32_t>(yyyymmdd));
    });
    if (first) {
        std::function<void()> hook;
        {
            std::lock_guard lock(hookLock_);
            hook = firstHolidaysHook_;
        }
        if (hook) hook();
    }
    return {};
}
