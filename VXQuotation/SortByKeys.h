#pragma once
// Long lists of instruments sorted by keys computed once per element, so that
// a comparison reads no record and no key object: at 200,000 instruments each
// such read was a cache miss.
//
// CodeTextOrder, the sort key of a code text, orders as the texts do (byte by
// byte as unsigned bytes: the order of std::string_view and of SQLite's BINARY
// collation) and holds the first sixteen bytes itself, so most comparisons end
// there (sixteen: the strikes of one option month share their first eight).
// It views the text: the text must outlive it.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

struct CodeTextOrder {
    // Bytes 0-7 and 8-15, big-endian, zero after the text.
    uint64_t head = 0;
    uint64_t next = 0;
    std::string_view text;

    CodeTextOrder() = default;
    explicit CodeTextOrder(std::string_view t) : text(t) {
        auto byte = [t](size_t i) -> uint64_t { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
        for (size_t i = 0; i < 8; ++i) {
            head = head << 8 | byte(i);
            next = next << 8 | byte(i + 8);
        }
    }

    // Zero padding sorts a text before its continuations, as a shorter text
    // does; equal heads fall back to the whole texts.
    friend bool operator==(const CodeTextOrder& a, const CodeTextOrder& b) {
        return a.head == b.head && a.next == b.next && a.text == b.text;
    }
    friend std::strong_ordering operator<=>(const CodeTextOrder& a, const CodeTextOrder& b) {
        if (a.head != b.head) return a.head <=> b.head;
        if (a.next != b.next) return a.next <=> b.next;
        return a.text.compare(b.text) <=> 0;
    }
};

// Puts the list in the order of its sort keys (the key of list[i] is keys[i]
// with second == i), moving each element once. Keys that compare equal keep
// the order of their second members.
template <class T, class Key>
void sortByKeys(std::vector<T>& list, std::vector<std::pair<Key, size_t>>& keys) {
    std::sort(keys.begin(), keys.end());
    std::vector<T> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
    list = std::move(sorted);
}
