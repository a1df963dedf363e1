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
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <system_error>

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

// A cell of ASCII digits only, at most ten of them (INT32_MAX has ten): its
// value; none for anything else (blanks, signs, points, exponents, letters).
std::optional<int64_t> readDigits(std::wstring_view cell) {
    if (cell.empty() || cell.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (wchar_t c : cell) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// A volume: whole lots from 1 to INT32_MAX, as the order forms take them.
std::optional<uint32_t> readVolume(std::wstring_view cell) {
    const std::optional<int64_t> v = readDigits(cell);
    if (!v || *v < 1 || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

// A count or a distance in ticks: 0 to INT32_MAX; an empty cell is none (0).
std::optional<uint32_t> readTicks(std::wstring_view cell) {
    if (cell.empty()) return 0u;
    const std::optional<int64_t> v = readDigits(cell);
    if (!v || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

// A price as a spreadsheet or the export writes it: digits, then at most one
// '.' followed by digits, at most 32 characters; positive, and within the
// valid range. A leading '-' (and 0) only for a spread, whose price may be so.
std::optional<double> readPrice(std::wstring_view cell, bool spread) {
    if (cell.empty() || cell.size() > 32) return std::nullopt;
    size_t i = spread && cell[0] == L'-' ? 1 : 0;
    size_t whole = 0, fraction = 0;
    bool dot = false;
    for (; i < cell.size(); ++i) {
        const wchar_t c = cell[i];
        if (c == L'.' && !dot) dot = true;
        else if (c >= L'0' && c <= L'9') ++(dot ? fraction : whole);
        else return std::nullopt;
    }
    if (whole == 0 || (dot && fraction == 0)) return std::nullopt;
    const std::string text = to_narrowString(cell);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !isValidNumber(value) || (!spread && !(value > 0))) return std::nullopt;
    return value;
}

// "H:M:S" with one or two digits each, a time of day (hours 0 to 23, minutes
// and seconds 0 to 59), as h * 10000 + m * 100 + s; none otherwise.
std::optional<uint32_t> readTime(std::wstring_view cell) {
    uint32_t parts[3] = {};
    size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (i >= cell.size() || cell[i] != L':') return std::nullopt;
            ++i;
        }
        const size_t first = i;
        for (; i < cell.size() && i - first < 2 && cell[i] >= L'0' && cell[i] <= L'9'; ++i)
            parts[p] = parts[p] * 10 + static_cast<uint32_t>(cell[i] - L'0');
        if (i == first) return std::nullopt;
    }
    if (i != cell.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

// An instrument code as the catalogue keeps it: no control characters, no
// blanks at either end, at most the 80 bytes of a trade key (a longer one
// would be cut to another code).
bool isCode(std::wstring_view cell) {
    if (cell.empty() || cell.front() == L' ' || cell.back() == L' ') return false;
    for (wchar_t c : cell)
        if (c < 0x20 || c == 0x7F) return false;
    return to_narrowString(cell).size() <= 80;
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

// Why a row is rejected: the column it failed at and the reason.
struct Refusal {
    Field column = kAccount;
    std::wstring reason;
};

// A row's order, or why it is rejected. Columns are checked in a fixed order;
// the first that fails rejects the row.
ConditionRuleRef readRow(const Row& row, Refusal& why) {
    const auto refuse = [&why](Field column, const wchar_t* reason) -> ConditionRuleRef {
        why = {column, reason};
        return nullptr;
    };
    const std::string userId = to_narrowString(row[kAccount]);
    const AccountRef account = AccountMgr::getInstance().getAccRefByUserID(userId);
    if (!account) return refuse(kAccount, L"账号不存在");
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
    if (!isCode(row[kCode])) return refuse(kCode, L"合约代码不存在");
    rule->codeKey = CodeInfos::getInstance().getTradeCodeKey(row[kCode]);
    if (!rule->codeKey) return refuse(kCode, L"合约代码不存在");
    // "无效" and any text that names no validity are refused alike: an unknown
    // text is not read as "当日有效".
    const auto validity = enumOf(row[kValidity], {ValidDateType::Today, ValidDateType::Forever});
    if (!validity) return refuse(kValidity, L"无效的有效日期类型");
    rule->validity = static_cast<uint8_t>(*validity);
    const auto hedge = enumOf(row[kHedge], {HedgeType::Speculation, HedgeType::Arbitrage, HedgeType::Hedge,
                                            HedgeType::MarketMaker, HedgeType::SpecHedge, HedgeType::HedgeSpec});
    if (!hedge) return refuse(kHedge, L"无效的投机类型");
    rule->hedge = static_cast<char>(*hedge);

    // A price type by its name, or a limit price written as a number.
    const bool spread = rule->codeKey.getType() == CKT_ARB || rule->codeKey.isComboCode();
    const std::wstring_view priceCell = row[kPrice];
    if (const uint8_t type = priceTypeOf(priceCell); type != 0 && type != ConditionRule::kPriceTypeLimit) {
        rule->priceType = type;
        rule->price = INVALID_VALUE;
    } else if (const std::optional<double> price = readPrice(priceCell, spread)) {
        rule->priceType = ConditionRule::kPriceTypeLimit;
        rule->price = *price;
    } else {
        return refuse(kPrice, L"无效的价格");
    }

    const auto direction = enumOf(row[kDirection], {DirectionType::Buy, DirectionType::Sell});
    if (!direction) return refuse(kDirection, L"无效的买卖方向");
    rule->direction = static_cast<char>(*direction);
    const std::optional<uint32_t> volume = readVolume(row[kVolume]);
    if (!volume) return refuse(kVolume, L"无效的数量");
    rule->volume = *volume;
    const auto offset =
        enumOf(row[kOffset], {OCType::Open, OCType::Close, OCType::CloseToday, OCType::CloseYesterday});
    if (!offset) return refuse(kOffset, L"无效的开平类型");
    rule->offset = static_cast<char>(*offset);
    // Optional: no column or an empty cell is 平今优先.
    uint8_t closeType = RulePackage::kCloseTodayFirst;
    if (!row[kCloseFirst].empty()) {
        const auto closeFirst =
            enumOf(row[kCloseFirst], {ClosePriorityType::TodayFirst, ClosePriorityType::YesterdayFirst});
        if (!closeFirst) return refuse(kCloseFirst, L"无效的平今优先");
        closeType = static_cast<uint8_t>(*closeFirst);
    }
    rule->rulePackage.setCloseType(closeType);
    const auto trigger = triggerTypeOf(row[kTriggerType]);
    if (!trigger) return refuse(kTriggerType, L"无效的条件类型");
    rule->triggerType = *trigger;

    if (*trigger == ConditionRule::kTriggerPrice) {
        if (!row.has(kTriggerPriceType)) return refuse(kTriggerPriceType, L"缺少字段：触发价格类型");
        rule->triggerPriceType = priceTypeOf(row[kTriggerPriceType]);
        if (rule->triggerPriceType == 0) return refuse(kTriggerPriceType, L"无效的触发价格类型");
        const std::optional<uint32_t> count = readTicks(row[kCount]);
        if (!count) return refuse(kCount, L"无效的触发次数");
        rule->triggerCount = *count;
        if (!row.has(kCompare)) return refuse(kCompare, L"缺少字段：触发比较方式");
        if (row[kCompare] == ConditionRule::compareText(ConditionRule::kGreaterEqual)) {
            rule->compareType = ConditionRule::kGreaterEqual;
        } else if (row[kCompare] == ConditionRule::compareText(ConditionRule::kLessEqual)) {
            rule->compareType = ConditionRule::kLessEqual;
        } else {
            return refuse(kCompare, L"无效的触发比较方式");
        }
        if (!row.has(kTriggerPrice)) return refuse(kTriggerPrice, L"缺少字段：触发价格");
        const std::optional<double> triggerPrice = readPrice(row[kTriggerPrice], spread);
        if (!triggerPrice) return refuse(kTriggerPrice, L"无效的触发价格");
        rule->triggerPrice = *triggerPrice;
    } else if (*trigger == ConditionRule::kTriggerTime) {
        if (!row.has(kTriggerTime)) return refuse(kTriggerTime, L"缺少字段：触发时间");
        // A time that is no time of day would arm a trigger at no time.
        const std::optional<uint32_t> time = readTime(row[kTriggerTime]);
        if (!time) return refuse(kTriggerTime, L"无效的触发时间");
        rule->triggerTime = *time;
    }

    if (rule->offset == static_cast<char>(OCType::Open)) {
        const std::optional<uint32_t> stopLoss = readTicks(row[kStopLoss]);
        if (!stopLoss) return refuse(kStopLoss, L"无效的止损价位");
        uint8_t stopLossType = rule->stopLossPriceType;
        if (*stopLoss != 0) {
            if (!row.has(kStopLossType)) return refuse(kStopLossType, L"缺少字段：止损价格类型");
            stopLossType = priceTypeOf(row[kStopLossType]);
            if (stopLossType == 0) return refuse(kStopLossType, L"无效的止损价格类型");
        }
        const std::optional<uint32_t> stopLossFloat = readTicks(row[kStopLossFloat]);
        if (!stopLossFloat) return refuse(kStopLossFloat, L"无效的止损浮动");
        rule->stopLoss = *stopLoss;
        rule->stopLossFloat = *stopLossFloat;
        rule->stopLossPriceType = stopLossType;
        const std::optional<uint32_t> takeProfit = readTicks(row[kTakeProfit]);
        if (!takeProfit) return refuse(kTakeProfit, L"无效的止盈价位");
        if (*takeProfit != 0) {
            if (!row.has(kTakeProfitType)) return refuse(kTakeProfitType, L"缺少字段：止盈价格类型");
            const uint8_t type = priceTypeOf(row[kTakeProfitType]);
            if (type == 0) return refuse(kTakeProfitType, L"无效的止盈价格类型");
            rule->takeProfitPriceType = type;
        }
        rule->takeProfit = *takeProfit;
    }
    return rule;
}

// The offset of the first byte that is not valid UTF-8, or kNone. NUL bytes
// are text here (the validator refuses them).
size_t utf8BrokenAt(std::string_view bytes) {
    for (size_t start = 0; start <= bytes.size();) {
        const size_t nul = std::min(bytes.find('\0', start), bytes.size());
        const gchar* end = nullptr;
        if (!g_utf8_validate_len(bytes.data() + start, nul - start, &end))
            return static_cast<size_t>(end - bytes.data());
        start = nul + 1;
    }
    return kNone;
}

// The offset of the first byte that is not valid GB18030 (a cut character at
// the end included), or kNone.
size_t gb18030BrokenAt(std::string_view bytes) {
    gsize read = 0;
    GError* error = nullptr;
    g_free(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GB18030", &read, nullptr, &error));
    if (!error) return read < bytes.size() ? read : kNone;
    const bool illegal = error->code == G_CONVERT_ERROR_ILLEGAL_SEQUENCE || error->code == G_CONVERT_ERROR_PARTIAL_INPUT;
    if (!illegal) VXLOG_ERR("condition import: GB18030 cannot be checked: {}", error->message ? error->message : "");
    g_error_free(error);
    return illegal ? read : kNone;
}

// The index of the first UTF-16 unit that is half of a pair alone, or kNone.
size_t utf16BrokenAt(std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) return i;
    }
    return kNone;
}

// How many column names the first line holds: the encoding under which it
// holds more is the file's.
size_t knownNames(std::wstring_view text) {
    size_t end = 0;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    size_t n = 0;
    forEachCell(text.substr(0, end), [&](size_t, std::wstring_view cell) {
        for (const wchar_t* name : kFieldNames) {
            if (cell == name) {
                ++n;
                break;
            }
        }
        return true;
    });
    return n;
}

// A cell as a rejection quotes it: cut, and control characters shown as '?'.
std::wstring quoted(std::wstring_view cell) {
    std::wstring out(cell.substr(0, ConditionCsv::kQuotedChars));
    for (wchar_t& c : out)
        if (c < 0x20 || c == 0x7F) c = L'?';
    if (cell.size() > ConditionCsv::kQuotedChars) out += L"…";
    return out;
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

std::optional<std::wstring> ConditionCsv::decode(std::string_view bytes, std::wstring* error) {
    const auto fail = [error](std::wstring message) -> std::optional<std::wstring> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    const auto broken = [&fail](size_t offset, const wchar_t* encoding) {
        return fail(fmt::format(L"文件编码无效：偏移{}字节处不是有效的{}字符", offset, encoding));
    };
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE")) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        if (const size_t bad = utf16BrokenAt(units); bad != kNone) return broken(2 + 2 * bad, L"UTF-16LE");
        return from_u16(units);
    }
    if (starts("\xFE\xFF")) return fail(L"无法识别的编码格式");
    if (starts("\xEF\xBB\xBF")) {
        if (const size_t bad = utf8BrokenAt(bytes.substr(3)); bad != kNone) return broken(3 + bad, L"UTF-8");
        return to_wideFromUtf8(bytes.substr(3));
    }
    const size_t utf8Bad = utf8BrokenAt(bytes);
    if (utf8Bad == kNone) return to_wideFromUtf8(bytes);
    // A UTF-8 file with one bad byte must not be read as GB18030 (its header
    // would then lack every name): the header decides which it is.
    const std::string_view header = bytes.substr(0, std::min(bytes.find_first_of("\r\n"), bytes.size()));
    gchar* mended = g_utf8_make_valid(header.data(), static_cast<gssize>(header.size()));
    const size_t asUtf8 = knownNames(to_wideFromUtf8(mended ? std::string_view(mended) : std::string_view()));
    g_free(mended);
    if (asUtf8 > knownNames(from_gbk(header))) return broken(utf8Bad, L"UTF-8");
    if (const size_t bad = gb18030BrokenAt(bytes); bad != kNone) return broken(bad, L"GB18030");
    return from_gbk(bytes);
}

ConditionCsv::Result ConditionCsv::read(std::string_view bytes) {
    Result result;
    if (bytes.size() <= 2) {
        result.error = L"文件内容无效";
        return result;
    }
    const std::optional<std::wstring> text = decode(bytes, &result.error);
    if (!text) return result;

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
        Refusal why;
        if (ConditionRuleRef rule = readRow(row, why)) {
            result.rules.push_back(std::move(rule));
        } else {
            Rejection& r = result.rejected.emplace_back();
            r.row = rowNumber;
            if (present[why.column]) {
                r.column = kFieldNames[why.column];
                r.cell = quoted(row[why.column]);
            }
            r.reason = std::move(why.reason);
        }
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
    // Only a regular file: opening a pipe would wait for a writer, a device may
    // never end.
    if (!S_ISREG(st.st_mode)) {
        result.error = L"无法打开文件";
        return result;
    }
    // Non-blocking, in case the path became a pipe since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    for (const Rejection& r : result.rejected) {
        if (!text.empty()) text += L"\r\n";
        if (r.column.empty())
            fmt::format_to(std::back_inserter(text), L"第{}行：{}", r.row, r.reason);
        else
            fmt::format_to(std::back_inserter(text), L"第{}行“{}”列{}：{}", r.row, r.column,
                           r.cell.empty() ? std::wstring(L"（空）") : L"“" + r.cell + L"”", r.reason);
    }
    return text;
}
