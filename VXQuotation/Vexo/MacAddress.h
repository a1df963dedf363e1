#pragma once
// The machine's hardware address as the update server expects it: the first
// Ethernet or wireless adapter that has an IPv4 address other than 0.0.0.0,
// as 12 upper-case hexadecimal digits.

#include <cstddef>

constexpr size_t kMacTextSize = 13;

// Writes at most 12 characters and always the terminator; an empty text when
// no adapter qualifies.
void formatMacText(char (&buf)[kMacTextSize]);

// The text formatted once per process.
const char* getMacText();
