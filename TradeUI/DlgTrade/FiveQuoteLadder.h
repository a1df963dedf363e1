#pragma once
// What the five-level box shows in its twelve rows for one quote snapshot:
// the two limits and a ladder of five asks over five bids. Levels the book
// does not fill are filled in one tick at a time outward from the best
// opposite price, and shown only inside both limits. A click hands exactly
// the price painted in its row, so the painting and the click both read this
// one computation. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QuoteData;

struct FiveQuoteCell {
    double price = 0;
    int32_t volume = 0;
    bool shown = false;      // the price cell has a text ("-" for a limit that is no number)
    bool hasVolume = false;  // a level of the book, not a filled-in one
};

class FiveQuoteLadder {
public:
    static constexpr int kRows = 12;
    static constexpr int kUpperRow = 1;
    static constexpr int kBestAskRow = 6;
    static constexpr int kBestBidRow = 7;
    static constexpr int kLowerRow = 12;

    // A tick that is no positive number fills nothing in: the filled-in levels
    // stay empty rather than repeat one price. A level whose price is no number
    // but carries a volume writes one "assert" record and counts as empty.
    static FiveQuoteLadder build(const QuoteData& quote, double tick);

    // Row 1 to 12; another row is an empty cell.
    const FiveQuoteCell& row(int r) const;
    // The price text of a row with the decimals, empty for an empty cell.
    std::wstring priceText(int r, uint8_t decimals) const;
    // What a click on the row hands over: nothing for an empty cell or a "-".
    std::optional<double> clickPrice(int r) const;
    // Row r (1 to 12) becomes `from`'s: a paint clipped to some rows changes
    // only those on screen.
    void takeRow(int r, const FiveQuoteLadder& from);

private:
    std::array<FiveQuoteCell, kRows + 1> rows_{};  // index 0 unused
};
