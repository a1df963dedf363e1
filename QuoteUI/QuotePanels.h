#pragma once
// The quote views' panels in the panel factory's table: the market-watch panel (2001),
// the spread quotes (2010) and the option T-quote (2018). The application calls it once
// at start, before it loads a layout; so does every test that makes these panels
// through the factory.

void registerQuotePanels();
