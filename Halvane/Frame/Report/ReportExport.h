#pragma once
// The one export format of every report grid: UTF-16LE text with a byte-order
// mark, one line per grid row (the column titles first), each cell followed
// by a tab, each line ended by "\r\n". A tab, CR or LF inside a cell would
// break the columns or the rows of the file, so each is written as a space.
// The file is written to a temporary file beside the target and renamed over
// it: a failed export leaves the old file as it was.

#include <string>
#include <string_view>

class ReportExportText {
public:
    ReportExportText();

    void addCell(std::wstring_view text);
    void endLine();
    // The whole file's bytes (byte-order mark included).
    const std::string& bytes() const { return m_bytes; }

private:
    void put(char16_t unit);

    std::string m_bytes;
};

// How an export ended.
enum class ReportExportResult { Written, OpenFailed, WriteFailed };

// Writes the bytes to path through a temporary file (with a record on failure).
ReportExportResult writeReportFile(const std::string& path, const ReportExportText& text);
