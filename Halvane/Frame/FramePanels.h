#pragma once
// The main frame's own entries in the panel factory's table, made once at start before
// a layout is loaded (tests that make these panels through the factory do the same).

// The log panels: the trade log (2008), the error log (2007), the log (2015) and the
// debug log (3001).
void registerLogPanels();
// The accounts test page, one of the program's own pages beside the panel kinds.
void registerAccountsTestPage();
// The edition's panel titles: the simulated-trading edition calls its position panel
// (2002) "模拟持仓". Installed at start; read at every title.
void installEditionPanelTitles();
