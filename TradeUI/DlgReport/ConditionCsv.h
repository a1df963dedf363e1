#pragma once
// The condition-order files: the export of a list of condition orders as
// UTF-16LE tab-separated text (28 columns, through the report export writer),
// and the reading of import files made by the export or by hand or by a
// spreadsheet: tab- or comma-separated, columns found by their names, one
// paused condition order for each valid row. Reading never touches the
// registry: it hands back the orders it built and the reasons of the rows it
// rejected, so the reader stands alone (tests, the fuzz target, the
// benchmark). UI thread only, as its callers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Halvane/Frame/Report/ReportExport.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"

class ConditionCsv {
public:
    // A file larger than this is refused before it is read.
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;
    static constexpr int32_t kLogTypeImport = 3362;  // "用户：导入条件单"
    static constexpr size_t kExportColumns = 28;

    // What one import gave: the message that ended it early (empty when the
    // rows were read), the orders of the valid rows in file order, and the
    // rejected rows by number (from 1, empty lines not counted) with reasons.
    struct Result {
        std::wstring error;
        std::vector<ConditionRuleRef> rules;
        std::vector<std::pair<int32_t, std::wstring>> rejected;
    };

    // The 28 names of the export header ("触发时间" twice).
    static const std::array<const wchar_t*, kExportColumns>& exportHeader();
    // The export of one registry list, in its order: the header, then a line
    // per order still there (an empty line for an order that has no line).
    static ReportExportText exportText(ConditionRules::List list);
    // The 28 cells of one export line (none for an empty line).
    static std::vector<std::wstring> historyCells(const ConditionRule& rule);

    // The text of the bytes by their first bytes: UTF-16LE after FF FE,
    // UTF-8 after EF BB BF; without a mark UTF-8 when valid, else GB18030.
    // None for a UTF-16 big-endian mark.
    static std::optional<std::wstring> decode(std::string_view bytes);
    // Reads a whole file's bytes (decode, header, rows).
    static Result read(std::string_view bytes);
    // The file checks, then read: "文件不存在", "无法打开文件", "文件内容无效".
    static Result readFile(const std::string& path);
    // The rejected rows, one line each: "第{}行：{}".
    static std::wstring rejectedText(const Result& result);
};
