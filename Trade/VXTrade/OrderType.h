#pragma once
// Status texts of smart orders (the status column of strategy and order-tree
// grids), from a node's flags byte and a root order's action.

#include <cstdint>

// Bits of a smart order's flags byte.
enum SmartOrderFlag : uint8_t {
    SOF_ERROR = 0x01,
    SOF_CANCELLED = 0x08,
    SOF_TRADED = 0x20,
    SOF_WAIT_TRIGGER = 0x40,
    SOF_FINISHED = 0x80,
};

// Text of a root order: a finished root by how it ended, a running one by its
// action (0 new, 1 running, 2 paused, 3 stopped, 4 completed).
const wchar_t* toText(uint8_t flags, uint8_t rootAction);

// Text of a node's flags byte alone.
const wchar_t* toTextSmartOrderFlags(uint8_t flags);
