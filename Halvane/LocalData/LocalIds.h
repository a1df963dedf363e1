#pragma once
// The id counters of the persistent object families. Each holds the last id
// handed out; "local.db" keeps them in PARAMS. Loading replaces a counter's
// value, saving reads it, taking an id increments it.

#include <atomic>
#include <cstdint>

#include "VXQuotation/ArbCodeInfo.h"

namespace LocalIds {

extern std::atomic<int32_t> OrderLID;     // smart orders
extern std::atomic<int32_t> RequestID;    // trade request numbers
extern std::atomic<int32_t> RuleID;       // named order rules
extern std::atomic<int32_t> AccID;        // accounts and account groups; 1 is the login account
extern std::atomic<int32_t> BlockID;      // custom blocks, from 100
// User spread instruments: the catalogue's own spread-id counter.
inline std::atomic<uint32_t>& ArbCodeID = ArbCodeInfo::lastArbId;
extern std::atomic<int32_t> ArbDPosID;    // spread detail positions
extern std::atomic<int32_t> ConditionID;  // condition orders

// The next id: increment and take the new value; 0 is never handed out (the
// counter wrapped from -1 is incremented once more).
int32_t take(std::atomic<int32_t>& counter);
// The next account or group id: skips 0 and 1.
int32_t takeAccId();

// Every counter at its value before any store was loaded (tests).
void reset();

}  // namespace LocalIds
