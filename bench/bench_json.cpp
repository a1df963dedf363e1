// Parsing instrument-record JSON of 2,000, 20,000 and 200,000 records (about
// 120 bytes each) with the JSON wrapper, beside raw RapidJSON parsing the same
// text with the same checks. Each runs on a fresh heap and on a heap that has
// served many small blocks (as after a session's start), since the wrapper's
// speed once depended on that; "held_MB" is what the parsed document's arena
// holds (RapidJSON: its allocator's capacity).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 15):
// on a fresh heap at 2,000, 20,000 and 200,000 records the wrapper 1.68,
// 16.3 and 830 ms (held 0.99, 9.5 and 94.7 MB), raw RapidJSON 1.11, 11.8 and
// 914 ms (0.69, 6.7 and 67.1 MB): 1.5×, 1.4× and 0.91× its time, 1.4× its
// memory; on the used heap 1.72, 16.2 and 753 ms beside 1.13, 12.1 and
// 1,153 ms. At 200,000 each ran one iteration, and both grew far faster
// than the size: not the wrapper's doing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "VXUtility/Json/JDoc.h"

namespace {

std::string recordsText(size_t n) {
    std::string text = "{\"Codes\":[";
    for (size_t i = 0; i < n; ++i) {
        if (i) text += ',';
        text += fmt::format(
            "{{\"m\":5,\"c\":\"rb{:06}\",\"t\":\"rb{:06}\",\"e\":\"SHFE\",\"n\":\"螺纹钢{}\",\"vm\":10,"
            "\"pt\":1.0,\"ed\":20261215,\"sp\":{:.2f},\"o\":false}}",
            i, i, i, 3500.5 + double(i % 100));
    }
    text += "]}";
    return text;
}

const std::string& text(size_t n) {
    static std::string texts[3];
    std::string& t = texts[n == 2000 ? 0 : n == 20000 ? 1 : 2];
    if (t.empty()) t = recordsText(n);
    return t;
}

// Leaves the heap as a running program has it: many small blocks, half of
// them freed, scattered.
std::vector<std::unique_ptr<char[]>>& usedHeap() {
    static std::vector<std::unique_ptr<char[]>> kept = [] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t i = 0; i < 400000; ++i) blocks.emplace_back(new char[16 + (i * 37) % 200]);
        std::vector<std::unique_ptr<char[]>> half;
        for (size_t i = 0; i < blocks.size(); i += 2) half.push_back(std::move(blocks[i]));
        return half;
    }();
    return kept;
}

template <typename Parse, typename Held>
void run(benchmark::State& state, Parse parse, Held held) {
    if (state.range(1)) usedHeap();
    const std::string& t = text(size_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        auto doc = parse(t);
        state.PauseTiming();
        bytes = held(*doc);
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["held_MB"] = double(bytes) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations() * t.size()));
}

void BM_JsonParseWrapper(benchmark::State& state) {
    run(state, [&state](const std::string& t) {
        auto doc = std::make_unique<JDoc>(t.data(), t.size());
        if (!doc->isValid()) state.SkipWithError("parse failed");
        return doc;
    }, [](const JDoc& d) { return d.heldBytes(); });
}

void BM_JsonParseRawRapidJson(benchmark::State& state) {
    run(state, [&state](const std::string& t) {
        auto doc = std::make_unique<rapidjson::Document>();
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        doc->Parse<kFlags>(t.data(), t.size());
        if (doc->HasParseError()) state.SkipWithError("parse failed");
        return doc;
    }, [](rapidjson::Document& d) { return d.GetAllocator().Capacity(); });
}

// Arguments: records, heap (0 fresh, 1 used). Both parsers on the fresh heap
// run before anything makes it a used one.
void freshHeap(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 20000, 200000}) b->Args({n, 0});
    b->Unit(benchmark::kMillisecond);
}
void usedHeapSizes(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 20000, 200000}) b->Args({n, 1});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_JsonParseWrapper)->Apply(freshHeap);
BENCHMARK(BM_JsonParseRawRapidJson)->Apply(freshHeap);
BENCHMARK(BM_JsonParseWrapper)->Apply(usedHeapSizes);
BENCHMARK(BM_JsonParseRawRapidJson)->Apply(usedHeapSizes);

}  // namespace
