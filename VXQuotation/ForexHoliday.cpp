// Crossing: the holiday tables also serve the trade layer's order dates
// (Trade/VXTrade), which cannot read them itself.
#include "VXQuotation/ForexHoliday.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/Calendar/HolidayFile.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXUtility/CIni/CIni.h"

namespace {

constexpr size_t kMaxPathChars = 260;

// Only a regular file counts, so a directory of that name or a path that stat cannot examine sends
// loadForex on to the installation folder.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ForexHoliday& ForexHoliday::getInstance() {
    static ForexHoliday s_instance;
    return s_instance;
}

double ForexHoliday::getRiskFreeRate() const { return riskFreeRate_.load(); }

std::shared_ptr<const HolidayInfos> ForexHoliday::getHolidays() const {
    // The lock covers just the copying of the pointer. The caller's copy keeps its tables alive
    // and unchanged even when a later load installs others.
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
    // The choice rests on existence alone. A file that is present in the first folder but fails to
    // parse ends in an error, without a second try in the other folder.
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
    // strtod sets errno on a range error but does not reset it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    const double percent = std::strtod(value, &end);
    // A value that is no number must not turn into a 0 % rate.
    if (end == value || errno == ERANGE || !isValidNumber(percent)) {
        VXLOG_ERR("loadForex {}: riskfree \"{}\" is no number", path, value);
        return L"加载外汇数据失败，找不到RISKFREE";
    }
    // The file holds a percentage and readers get a fraction: 2.5 is stored as 0.025. The store
    // comes after the last check, so a failed load leaves the earlier rate in place.
    riskFreeRate_.store(percent / 100);
    VXLOG_INFO("riskfree {}", percent);
    return {};
}

// --- holidays ----------------------------------------------------------------------

void ForexHoliday::clearHolidays() {
    // The predicate set by loadHoliday owns a reference to the tables, so dropping holidays_ alone
    // would leave order dates using them. Afterwards the next load counts as the first again and
    // runs the hook.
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
    // The tables are filled in a fresh object, and a read error returns before anything is
    // installed.
    auto tables = std::make_shared<HolidayInfos>();
    if (std::wstring error = HolidayFile::read(path, *tables); !error.empty()) return error;

    QuoteDataMgr::getInstance().updateHolidays(tables);
    bool first;
    {
        std::unique_lock lock(holidayLock_);
        // Decided under the same lock as the swap, so two loads cannot both see the empty state.
        // Installed tables without calendars still count as none.
        first = !holidays_ || holidays_->getCalendars().empty();
        holidays_ = tables;
    }
    VXLOG_INFO("loadHoliday {}: {} holiday sets, {} markets", path, tables->getCalendars().size(),
               tables->getMarkets().size());
    // Order dates of night orders step back over these holidays too.
    setOrderDateHolidayPredicate([tables](int32_t yyyymmdd) {
        // The market test comes first because HolidayInfos::isHoliday raises an assertion when
        // there are no markets.
        return !tables->getMarkets().empty() && tables->isHoliday(static_cast<uint32_t>(yyyymmdd));
    });
    if (first) {
        std::function<void()> hook;
        {
            // The hook is copied and then called with no lock held, so it may itself call
            // getHolidays or setFirstHolidaysHook without blocking.
            std::lock_guard lock(hookLock_);
            hook = firstHolidaysHook_;
        }
        if (hook) hook();
    }
    return {};
}
