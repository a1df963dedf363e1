/*
 * Turns a holiday ini file into tables of days off by market and year. read() loads the bytes and
 * the ini text, then parse() walks the yearly sections, where each entry maps a market to a set
 * name. The days of a set come from a second section named after set and year, built once by
 * buildHoliday() and shared by the markets that name it. An entry with a bad month or day is
 * logged and skipped, and the rest still counts.
 */
#include "VXQuotation/Calendar/HolidayFile.h"

#include <fstream>
#include <memory>
#include <regex>

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "VXUtility/CIni/CIni.h"

namespace {

// A holiday file is a few kilobytes; refuse anything absurd before reading it.
constexpr std::streamoff kMaxHolidayFileBytes = 4 << 20;

// Leading decimal digits after optional blanks; false when there are none or
// the number does not fit.
bool parseDecimal(std::string_view text, long& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v is at most 99999999 before the next step and 999999999
        // after it, which fits a 32-bit long. Text after the digits is ignored: "12x" gives 12.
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
            // For "1,2" the first round takes 1 and leaves 2; the second finds no comma, takes 2
            // and empties the rest, which ends the loop.
            items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
            if (item.find('[') != std::string_view::npos) continue;
            long day = 0;
            if (!parseDecimal(item, day) || day < 1 || day > 31) {
                VXLOG_WARN("Holiday {}: day \"{}\" of month {} skipped", name, item, month);
                continue;
            }
            // Day 1 of month 10 in 2024 becomes 20241001.
            holiday->_addDay(static_cast<uint32_t>(year * 10000 + month * 100 + day));
        }
    }
    return holiday;
}

}  // namespace

namespace HolidayFile {

bool parse(const CIni& ini, HolidayInfos& tables, std::wstring& error) {
    static const std::regex s_yearSection("holiday-(\\w+)", std::regex::icase);
    const auto& sections = ini.sections();
    auto it = sections.lower_bound(std::string_view("holiday"));
    if (it == sections.end()) {
        error = L"加载节假日数据失败， 没有找到节假日信息";
        return false;
    }
    for (; it != sections.end(); ++it) {
        std::smatch match;
        // The sections are sorted, so the yearly ones follow each other and the first other name
        // ends the walk.
        if (!std::regex_search(it->first, match, s_yearSection)) break;
        long year = 0;
        if (!parseDecimal(match.str(1), year) || year < 1 || year > 9999) {
            VXLOG_WARN("Holiday section [{}] names no year; skipped", it->first);
            continue;
        }
        for (const auto& [market, setName] : it->second.nodes) {
            if (!setName || !*setName) continue;
            // The year is part of the name, so a set "CN" under [holiday-2024] is looked up as
            // "CN-2024" and does not mix with the days of another year.
            const std::string name = fmt::format("{}-{}", setName, year);
            HolidayInfoPtr holiday = tables.getHoliday(name);
            if (!holiday) {
                auto setSection = sections.find(std::string_view(name));
                if (setSection == sections.end()) {
                    // This market alone goes without the set; the other entries of the year are
                    // still read.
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

std::wstring read(const std::string& path, HolidayInfos& tables) {
    std::string data;
    CIni ini;
    // A failed read skips the ini step; both failures give the same log line and error text.
    if (!readWholeFile(path, data) || !ini.loadBuffer(data)) {
        VXLOG_ERR("loadHoliday {} failed", path);
        return L"加载节假日数据失败";
    }
    std::wstring error;
    if (!parse(ini, tables, error)) return error;
    return {};
}

}  // namespace HolidayFile
