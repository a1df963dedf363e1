#pragma once
// The report panels in the panel factory's table: the instrument list (3002), the order
// panels (2004, 2005, 2013, 2020), the position panels (2002, 2012, 2019), the trades
// (2006), the strategy monitor (2009) and the condition-order panels (2014, 2017). The
// application calls it once at start, before it loads a layout; so does every test that
// makes these panels through the factory.

void registerReportPanels();
