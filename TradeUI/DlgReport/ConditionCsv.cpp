#include "TradeUI/DlgReport/ConditionCsv.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeInfos.h"

// Named, not anonymous: the module builds as one unit with its siblings.
namespace condition_csv {

// The columns an import knows, by their header names.
enum Field : int {
    kUserID,
    kAccount,
    kCode,
    kCloseFirst,
    kPrice,
    kVolume,
    kDirection,
    kOffset,
    kHedge,
    kTriggerType,
    kTriggerPriceType,
    kCompare,
    kTriggerPrice,
    kCount,
    kTriggerTime,
    kTakeProfit,
    kTakeProfitType,
    kStopLoss,
    kStopLossType,
    kStopLossFloat,
    kValidity,
    kFieldCount
};

constexpr const wchar_t* kFieldNames[kFieldCount] = {
    L"用户ID",   L"账号",       L"合约代码",   L"平今优先",   L"价格",       L"数量",     L"买卖",
    L"开平",     L"投保",       L"条件类型",   L"触发价格类型", L"触发比较方式", L"触发价格", L"触发次数",
    L"触发时间", L"止盈价位",   L"止盈委托价", L"止损价位",   L"止损委托价", L"止损浮动", L"有效期",
};

// Checked in this order; each missing one is named.
constexpr Field kRequired[] = {kAccount, kCode, kPrice, kVolume, kDirection, kOffset, kValidity, kHedge, kTriggerType};

constexpr size_t kNone = std::numeric_limits<size_t>::max();

bool isCellEnd(wchar_t c) { return c == L'\t' || c == L','; }
bool isLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Calls f(line) for every non-empty line. The end of the text ends the last
// line as a line end does: a file without a final line end keeps its last row.
template <class F>
void forEachLine(std::wstring_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !isLineEnd(text[end])) ++end;
        if (end > start && !f(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

// Calls f(column, cell) for every cell of a line. A separator ends a cell and
// so does the line's end: a spreadsheet line without a trailing comma keeps its
// last cell. A line ending in a separator has an empty last cell, which no
// column uses.
template <class F>
void forEachCell(std::wstring_view line, F&& f) {
    size_t col = 0, start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !isCellEnd(line[i])) continue;
        if (!f(col++, line.substr(start, i - start))) return;
        start = i + 1;
    }
}

// The leading ASCII of a cell for the number readers, blanks and one '+' skipped.
std::string numberPrefix(std::wstring_view cell) {
    size_t i = 0;
    while (i < cell.size() && (cell[i] == L' ' || (cell[i] >= L'\t' && cell[i] <= L'\r'))) ++i;
    if (i < cell.size() && cell[i] == L'+') ++i;
    std::string out;
    for (; i < cell.size() && out.size() < 64 && cell[i] > 0x20 && cell[i] < 0x7F; ++i)
        out.push_back(static_cast<char>(cell[i]));
    return out;
}

// The integer at the start of the cell, saturated; 0 when it has no digits.
int64_t readInteger(std::wstring_view cell) {
    const std::string text = numberPrefix(cell);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        return !text.empty() && text[0] == '-' ? std::numeric_limits<int64_t>::min()
                                               : std::numeric_limits<int64_t>::max();
    }
    return ec == std::errc() ? value : 0;
}

// Counts and tick distances: a negative one is no distance, a huge one the
// most the field holds.
uint32_t readCount(std::wstring_view cell) {
    return static_cast<uint32_t>(std::clamp<int64_t>(readInteger(cell), 0, std::numeric_limits<int32_t>::max()));
}

// The number at the start of the cell; the absent value when it has none.
double readDouble(std::wstring_view cell) {
    const std::string text = numberPrefix(cell);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) return INVALID_VALUE;
    return ec == std::errc() ? value : INVALID_VALUE;
}

// "%d:%d:%d" as h * 10000 + m * 100 + s; none when it does not read so or
// the result is negative.
std::optional<uint32_t> readTime(std::wstring_view cell) {
    size_t i = 0;
    int64_t parts[3] = {};
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (i >= cell.size() || cell[i] != L':') return std::nullopt;
            ++i;
        }
        while (i < cell.size() && (cell[i] == L' ' || (cell[i] >= L'\t' && cell[i] <= L'\r'))) ++i;
        bool negative = false;
        if (i < cell.size() && (cell[i] == L'+' || cell[i] == L'-')) negative = cell[i++] == L'-';
        const size_t digits = i;
        int64_t v = 0;
        for (; i < cell.size() && cell[i] >= L'0' && cell[i] <= L'9'; ++i) v = std::min<int64_t>(v * 10 + (cell[i] - L'0'), 1LL << 40);
        if (i == digits) return std::nullopt;
        parts[p] = negative ? -v : v;
    }
    const int64_t value = parts[0] * 10000 + parts[1] * 100 + parts[2];
    if (value < 0 || value >= 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The price type a name names (1 to 10), or 0.
uint8_t priceTypeOf(std::wstring_view text) {
    for (uint8_t t = 1; t < static_cast<uint8_t>(PriceType::PriceTypeEnd); ++t)
        if (text == toText(static_cast<PriceType>(t))) return t;
    return 0;
}

template <class E, size_t N>
std::optional<E> enumOf(std::wstring_view text, const E (&values)[N]) {
    for (E v : values)
        if (text == toText(v)) return v;
    return std::nullopt;
}

std::optional<uint8_t> triggerTypeOf(std::wstring_view text) {
    for (uint8_t t = ConditionRule::kTriggerPrice; t <= ConditionRule::kTriggerContinuous; ++t)
        if (text == ConditionRule::triggerTypeText(t)) return t;
    return std::nullopt;
}

// One data row: the cells of the known columns (a column the row lacks reads
// as empty) and which columns the header has.
struct Row {
    std::array<std::wstring_view, kFieldCount> cells{};
    const std::array<bool, kFieldCount>* present = nullptr;
    std::wstring_view operator[](Field f) const { return cells[f]; }
    bool has(Field f) const { return (*present)[f]; }
};

// A row's order, or the reason it is rejected.
ConditionRuleRef readRow(const Row& row, std::wstring& reason) {
    const std::string userId = to_narrowString(row[kAccount]);
    const AccountRef account = AccountMgr::getInstance().getAccRefByUserID(userId);
    if (!account) {
        reason = L"账号不存在";
        return nullptr;
    }
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
    if (row[kCode].empty()) {
        reason = L"合约代码不存在";
        return nullptr;
    }
    rule->codeKey = CodeInfos::getInstance().getTradeCodeKey(row[kCode]);
    if (!rule->codeKey) {
        reason = L"合约代码不存在";
        return nullptr;
    }
    if (const auto v = enumOf(row[kValidity], {ValidDateType::Today, ValidDateType::Forever, ValidDateType::Invalid})) {
        if (*v == ValidDateType::Invalid) {
            reason = L"无效的有效日期类型";
            return nullptr;
        }
        rule->validity = static_cast<uint8_t>(*v);
    } else {
        rule->validity = ConditionRule::kValidToday;
    }
    const auto hedge = enumOf(row[kHedge], {HedgeType::Speculation, HedgeType::Arbitrage, HedgeType::Hedge,
                                            HedgeType::MarketMaker, HedgeType::SpecHedge, HedgeType::HedgeSpec});
    if (!hedge) {
        reason = L"无效的投机类型";
        return nullptr;
    }
    rule->hedge = static_cast<char>(*hedge);

    const std::wstring_view priceCell = row[kPrice];
    uint8_t priceType = priceCell.empty() ? 0 : priceTypeOf(priceCell);
    if (!priceCell.empty() && priceType == 0) priceType = ConditionRule::kPriceTypeLimit;
    const double price = readDouble(priceCell);
    if (priceCell == L"--" || priceType == 0 ||
        (priceType == ConditionRule::kPriceTypeLimit && !isValidNumber(price))) {
        reason = L"无效的价格";
        return nullptr;
    }
    rule->priceType = priceType;
    rule->price = priceType == ConditionRule::kPriceTypeLimit ? price : INVALID_VALUE;

    const auto direction = enumOf(row[kDirection], {DirectionType::Buy, DirectionType::Sell});
    if (!direction) {
        reason = L"无效的买卖方向";
        return nullptr;
    }
    rule->direction = static_cast<char>(*direction);
    // No order of no lots: the row would be accepted and fail at the broker.
    const int64_t volume = readInteger(row[kVolume]);
    if (volume <= 0 || volume > std::numeric_limits<int32_t>::max()) {
        reason = L"无效的数量";
        return nullptr;
    }
    rule->volume = static_cast<uint32_t>(volume);
    const auto offset =
        enumOf(row[kOffset], {OCType::Open, OCType::Close, OCType::CloseToday, OCType::CloseYesterday});
    if (!offset) {
        reason = L"无效的开平类型";
        return nullptr;
    }
    rule->offset = static_cast<char>(*offset);
    const auto closeFirst =
        enumOf(row[kCloseFirst], {ClosePriorityType::TodayFirst, ClosePriorityType::YesterdayFirst});
    rule->rulePackage.setCloseType(closeFirst ? static_cast<uint8_t>(*closeFirst) : RulePackage::kCloseTodayFirst);
    const auto trigger = triggerTypeOf(row[kTriggerType]);
    if (!trigger) {
        reason = L"无效的条件类型";
        return nullptr;
    }
    rule->triggerType = *trigger;

    if (*trigger == ConditionRule::kTriggerPrice) {
        if (!row.has(kTriggerPriceType)) {
            reason = L"缺少字段：触发价格类型";
            return nullptr;
        }
        rule->triggerPriceType = priceTypeOf(row[kTriggerPriceType]);
        if (rule->triggerPriceType == 0) {
            reason = L"无效的触发价格类型";
            return nullptr;
        }
        rule->triggerCount = readCount(row[kCount]);
        if (!row.has(kCompare)) {
            reason = L"缺少字段：触发比较方式";
            return nullptr;
        }
        if (row[kCompare] == ConditionRule::compareText(ConditionRule::kGreaterEqual)) {
            rule->compareType = ConditionRule::kGreaterEqual;
        } else if (row[kCompare] == ConditionRule::compareText(ConditionRule::kLessEqual)) {
            rule->compareType = ConditionRule::kLessEqual;
        } else {
            reason = L"无效的触发比较方式";
            return nullptr;
        }
        if (!row.has(kTriggerPrice)) {
            reason = L"缺少字段：触发价格";
            return nullptr;
        }
        rule->triggerPrice = readDouble(row[kTriggerPrice]);
        if (!isValidNumber(rule->triggerPrice)) {
            reason = L"无效的触发价格";
            return nullptr;
        }
    } else if (*trigger == ConditionRule::kTriggerTime) {
        if (!row.has(kTriggerTime)) {
            reason = L"缺少字段：触发时间";
            return nullptr;
        }
        // A time that does not read would arm a trigger at no time of day.
        const std::optional<uint32_t> time = readTime(row[kTriggerTime]);
        if (!time) {
            reason = L"无效的触发时间";
            return nullptr;
        }
        rule->triggerTime = *time;
    }

    if (rule->offset == static_cast<char>(OCType::Open)) {
        const uint32_t stopLoss = readCount(row[kStopLoss]);
        uint8_t stopLossType = rule->stopLossPriceType;
        if (stopLoss != 0) {
            if (!row.has(kStopLossType)) {
                reason = L"缺少字段：止损价格类型";
                return nullptr;
            }
            stopLossType = priceTypeOf(row[kStopLossType]);
            if (stopLossType == 0) {
                reason = L"无效的止损价格类型";
                return nullptr;
            }
        }
        rule->stopLoss = stopLoss;
        rule->stopLossFloat = readCount(row[kStopLossFloat]);
        rule->stopLossPriceType = stopLossType;
        const uint32_t takeProfit = readCount(row[kTakeProfit]);
        if (takeProfit != 0) {
            if (!row.has(kTakeProfitType)) {
                reason = L"缺少字段：止盈价格类型";
                return nullptr;
            }
            const uint8_t type = priceTypeOf(row[kTakeProfitType]);
            if (type == 0) {
                reason = L"无效的止盈价格类型";
                return nullptr;
            }
            rule->takeProfitPriceType = type;
        }
        rule->takeProfit = takeProfit;
    }
    return rule;
}

// Valid UTF-8, NUL bytes allowed (the validator refuses them; they are text here).
bool isUtf8(std::string_view bytes) {
    for (size_t start = 0; start <= bytes.size();) {
        const size_t nul = std::min(bytes.find('\0', start), bytes.size());
        if (!g_utf8_validate_len(bytes.data() + start, nul - start, nullptr)) return false;
        start = nul + 1;
    }
    return true;
}

// "缺少字段：" with the required names the header lacks, in their order; empty
// when it has them all.
std::wstring missingText(const std::array<bool, kFieldCount>& present) {
    std::wstring missing;
    for (Field f : kRequired) {
        if (present[f]) continue;
        missing += missing.empty() ? L"缺少字段：" : L",";
        missing += kFieldNames[f];
    }
    return missing;
}

}  // namespace condition_csv

using namespace condition_csv;

const std::array<const wchar_t*, ConditionCsv::kExportColumns>& ConditionCsv::exportHeader() {
    static const std::array<const wchar_t*, kExportColumns> kHeader = {
        L"ID",       L"创建时间",   L"用户ID",     L"账号",       L"合约代码", L"平今优先", L"价格",
        L"数量",     L"买卖",       L"开平",       L"投保",       L"条件类型", L"触发价格类型", L"触发比较方式",
        L"触发价格", L"触发次数",   L"触发时间",   L"止盈价位",   L"止盈委托价", L"止损价位", L"止损委托价",
        L"止损浮动", L"有效期",     L"状态",       L"触发时间",   L"订单LID",  L"订单状态", L"错误信息",
    };
    return kHeader;
}

std::vector<std::wstring> ConditionCsv::historyCells(const ConditionRule& rule) {
    const std::wstring line = rule.toHistoryLine();
    std::vector<std::wstring> cells;
    size_t start = 0;
    for (size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1) {
        // A tab inside the last value (an error text) stays in that value: the
        // writer turns it into a space.
        if (cells.size() == kExportColumns - 1) break;
        cells.emplace_back(line, start, tab - start);
    }
    if (start < line.size()) {
        std::wstring rest(line, start);
        if (!rest.empty() && rest.back() == L'\t') rest.pop_back();
        cells.push_back(std::move(rest));
    }
    return cells;
}

ReportExportText ConditionCsv::exportText(ConditionRules::List list) {
    ReportExportText text;
    for (const wchar_t* name : exportHeader()) text.addCell(name);
    text.endLine();
    ConditionRules& rules = ConditionRules::getInstance();
    size_t rows = 0;
    {
        std::shared_lock lock(rules.lock());
        rows = rules.getRulesUnsafe(list).size();
    }
    for (size_t i = 0; i < rows; ++i) {
        ConditionRuleRef rule;
        {
            std::shared_lock lock(rules.lock());
            const auto& items = rules.getRulesUnsafe(list);
            if (i >= items.size()) break;  // removed while exporting
            rule = items[i];
        }
        if (rule) {
            for (const std::wstring& cell : historyCells(*rule)) text.addCell(cell);
        }
        text.endLine();
    }
    return text;
}

std::optional<std::wstring> ConditionCsv::decode(std::string_view bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE")) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        return from_u16(units);
    }
    if (starts("\xFE\xFF")) return std::nullopt;
    if (starts("\xEF\xBB\xBF")) return to_wideFromUtf8(bytes.substr(3));
    if (isUtf8(bytes)) return to_wideFromUtf8(bytes);
    return from_gbk(bytes);
}

ConditionCsv::Result ConditionCsv::read(std::string_view bytes) {
    Result result;
    if (bytes.size() <= 2) {
        result.error = L"文件内容无效";
        return result;
    }
    const std::optional<std::wstring> text = decode(bytes);
    if (!text) {
        result.error = L"无法识别的编码格式";
        return result;
    }

    std::array<size_t, kFieldCount> columns;
    columns.fill(kNone);
    std::array<bool, kFieldCount> present{};
    // Known columns by position, for one pass over each row's cells.
    std::vector<std::pair<size_t, Field>> wanted;
    bool header = true;
    int32_t rowNumber = 0;
    forEachLine(*text, [&](std::wstring_view line) {
        if (header) {
            header = false;
            forEachCell(line, [&](size_t col, std::wstring_view cell) {
                for (int f = 0; f < kFieldCount; ++f) {
                    if (cell == kFieldNames[f] && columns[f] == kNone) {
                        columns[f] = col;
                        present[f] = true;
                        wanted.emplace_back(col, static_cast<Field>(f));
                    }
                }
                return true;
            });
            result.error = missingText(present);
            return result.error.empty();
        }
        ++rowNumber;
        Row row;
        row.present = &present;
        size_t next = 0;
        forEachCell(line, [&](size_t col, std::wstring_view cell) {
            while (next < wanted.size() && wanted[next].first < col) ++next;
            if (next >= wanted.size()) return false;  // no known column further right
            if (wanted[next].first == col) row.cells[wanted[next].second] = cell;
            return true;
        });
        std::wstring reason;
        if (ConditionRuleRef rule = readRow(row, reason)) result.rules.push_back(std::move(rule));
        else result.rejected.emplace_back(rowNumber, std::move(reason));
        return true;
    });
    if (header) result.error = missingText(present);  // no header line: every name is missing
    return result;
}

ConditionCsv::Result ConditionCsv::readFile(const std::string& path) {
    Result result;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.error = errno == ENOENT || errno == ENOTDIR ? L"文件不存在" : L"无法打开文件";
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        result.error = L"无法打开文件";
        return result;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size <= 2 || size > kMaxFileBytes) {
        ::close(fd);
        if (size > kMaxFileBytes) VXLOG_ERR("condition import: {} has {} bytes, refused", path, size);
        result.error = L"文件内容无效";
        return result;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) {
        // The file shrank while it was read: go on with what came.
        VX_ASSERT_FAIL();
        bytes.resize(got);
    }
    return read(bytes);
}

std::wstring ConditionCsv::rejectedText(const Result& result) {
    std::wstring text;
    for (const auto& [row, reason] : result.rejected) {
        if (!text.empty()) text += L"\r\n";
        fmt::format_to(std::back_inserter(text), L"第{}行：{}", row, reason);
    }
    return text;
}
