// Writes the condition-order template workbook "条件单模版.xlsx" into the Res
// folder given as the only argument: one sheet whose header row holds the
// columns the condition-order import reads. The user fills the rows below it
// and saves the sheet as CSV for the import.

#include <xlsxwriter.h>

#include <cstdio>
#include <string>

namespace {

// The import's column names, in its order.
constexpr const char* kHeader[] = {
    "用户ID",   "账号",       "合约代码",     "平今优先",     "价格",     "数量",     "买卖",
    "开平",     "投保",       "条件类型",     "触发价格类型", "触发比较方式", "触发价格", "触发次数",
    "触发时间", "止盈价位",   "止盈委托价",   "止损价位",     "止损委托价", "止损浮动", "有效期",
};


}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RES_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/条件单模版.xlsx";
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "条件单");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_col_t col = 0;
    for (const char* name : kHeader) {
        worksheet_write_string(sheet, 0, col, name, bold);
        worksheet_set_column(sheet, col, col, 12, nullptr);
        ++col;
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), lxw_strerror(error));
        return 1;
    }
    return 0;
}
