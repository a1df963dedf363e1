/*
 * Builds the export in memory as little-endian UTF-16, with a tab after each cell and CR LF after
 * each row, then writes it out through ReplaceFile.
 */
#include "Halvane/Frame/Report/ReportExport.h"

#include <cstdint>

#include "Include/VXLog.h"
#include "VXUtility/Json/ReplaceFile.h"

// The byte order mark goes in before any cell, as bytes FF FE.
ReportExportText::ReportExportText() { put(0xFEFF); }

void ReportExportText::put(char16_t unit) {
    m_bytes.push_back(static_cast<char>(unit & 0xFF));
    m_bytes.push_back(static_cast<char>(unit >> 8));
}

void ReportExportText::addCell(std::wstring_view text) {
    for (wchar_t c : text) {
        // Tabs and line breaks inside a cell would split it into further cells or rows, so they
        // become spaces.
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
        const auto cp = static_cast<uint32_t>(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Where wchar_t is 32 bits, U+1F600 leaves 0xF600 and becomes the pair D83D, DE00.
            put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else if (cp <= 0xFFFF) {
            put(static_cast<char16_t>(cp));
        } else {
            put(0xFFFD);  // no character
        }
    }
    put(u'\t');
}

void ReportExportText::endLine() {
    put(u'\r');
    put(u'\n');
}

ReportExportResult writeReportFile(const std::string& path, const ReportExportText& text) {
    ReplaceFile file(path);
    if (!file.open()) {
        VXLOG_ERR("report export: cannot create a file beside {}", path);
        return ReportExportResult::OpenFailed;
    }
    // The commit is reached only after a complete write; either failing gives WriteFailed.
    if (!file.write(text.bytes().data(), text.bytes().size()) || !file.commit()) {
        VXLOG_ERR("report export: writing {} failed", path);
        return ReportExportResult::WriteFailed;
    }
    return ReportExportResult::Written;
}
