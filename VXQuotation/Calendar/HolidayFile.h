#pragma once
// Reading "HolidayX.ini" (exchange holiday calendars by market code and
// year) into holiday tables. A small library of its own: the terminal's
// loader installs what it reads, and the demo's simulated exchanges read the
// same file, so both count the same trading days.

#include <string>
#include <string_view>

#include "VXQuotation/Holiday.h"

class CIni;

namespace HolidayFile {

// Builds holiday tables from parsed text. False with the error text when it
// holds no holiday section at all.
bool parse(const CIni& ini, HolidayInfos& tables, std::wstring& error);

// Reads and parses the file at `path`; the user-visible error text, empty on
// success (an unreadable file is also logged).
std::wstring read(const std::string& path, HolidayInfos& tables);

}  // namespace HolidayFile
