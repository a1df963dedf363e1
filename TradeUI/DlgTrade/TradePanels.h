#pragma once
// The order panels in the panel factory's table: the three-key order panel (2003), the
// spread order panel (2011), keyboard ordering (2016) and the month roll (2021). The
// application calls it once at start, before it loads a layout; so does every test that
// makes these panels through the factory.

void registerTradePanels();
