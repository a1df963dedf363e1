#pragma once
// The condition-order files: the export of a list of condition orders as
// UTF-16LE tab-separated text (28 columns, through the report export writer),
// and the reading of import files made by the export or by hand or by a
// spreadsheet: tab- or comma-separated, columns found by their names, one
// paused condition order for each valid row. A cell is taken only when it is
// exactly a value of its column (a volume of whole lots, a positive decimal
// price, a time of day, one of the column's names); anything else refuses its
// row, naming the row and the column, and is never read as the nearest value
// it starts with. Reading never touches the registry: it hands back the
// orders it built and the rows it rejected, so the reader stands alone (tests,
// the fuzz target, the benchmark). UI thread only, as its callers.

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
    static constexpr size_t kExportColumns = 28;

    // A refused cell is quoted up to this many characters.
    static constexpr size_t kQuotedChars = 24;

    // One rejected row: its number (from 1, empty lines not counted), the
    // header name of the column that refused it (empty when the header lacks
    // the column the row needed), the refused cell as written (cut to
    // kQuotedChars characters and "…"), and the reason.
    struct Rejection {
        int32_t row = 0;
        std::wstring column;
        std::wstring cell;
        std::wstring reason;
        bool operator==(const Rejection&) const = default;
    };
    // What one import gave: the message that ended it early (empty when the
    // rows were read), the orders of the valid rows in file order, and the
    // rejected rows in file order.
    struct Result {
        std::wstring error;
        std::vector<ConditionRuleRef> rules;
        std::vector<Rejection> rejected;
    };

    // The 28 names of the export header ("触发时间" twice).
    static const std::array<const wchar_t*, kExportColumns>& exportHeader();
    // The export of one registry list, in its order: the header, then a line
    // per order still there (an empty line for an order that has no line).
    static ReportExportText exportText(ConditionRules::List list);
    // The 28 cells of one export line (none for an empty line).
    static std::vector<std::wstring> historyCells(const ConditionRule& rule);

    // The text of the bytes by their first bytes: UTF-16LE after FF FE,
    // UTF-8 after EF BB BF; without a mark UTF-8 when valid, else GB18030 —
    // unless the header reads as more of the column names in UTF-8 than in
    // GB18030: then it is a UTF-8 file with a broken byte. None for a UTF-16
    // big-endian mark ("无法识别的编码格式") and for bytes that are not valid
    // in their encoding ("文件编码无效：…", naming the byte offset of the first
    // bad byte from the file's start); the message goes to `error`.
    static std::optional<std::wstring> decode(std::string_view bytes, std::wstring* error = nullptr);
    // Reads a whole file's bytes (decode, header, rows).
    static Result read(std::string_view bytes);
    // The file checks, then read: "文件不存在", "无法打开文件" (also for
    // anything but a regular file: a pipe is refused without waiting for a
    // writer), "文件内容无效".
    static Result readFile(const std::string& path);
    // The rejected rows, one line each: "第{row}行“{column}”列“{cell}”：{reason}"
    // ("（空）" for an empty cell), or "第{row}行：{reason}" for a column the
    // header lacks.
    static std::wstring rejectedText(const Result& result);
};
