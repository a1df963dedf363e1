// Speed of the quote connection's hot paths: request frames written into the
// send ring, frames cut from the chunked receive buffer, blocks walked by the
// template-driven parser.

#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "VXQuotation/Vexo/Buffer.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"

namespace {

void BM_RequestFrameIntoRing(benchmark::State& state) {
    auto ring = std::make_unique<SendRing>();
    uint16_t req = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        bool ok = FrameBuffer::addFrameUnsafe(*ring, QFT_TemplateData, ++req, "1=11|2=", int32_t(1001), "|3=",
                                              "rb2510", "|4=", uint32_t(20250101), "|5=", uint16_t(240));
        benchmark::DoNotOptimize(ok);
        auto [len, ptr] = ring->getSendPtr();
        benchmark::DoNotOptimize(ptr);
        bytes += ring->getLength();
        ring->consume(ring->getLength());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RequestFrameIntoRing);

// Frames of a given payload size arriving in 64 KiB reads, cut as the
// receive thread does: header check, payload runs, erase.
void BM_CutFramesFromReceiveBuffer(benchmark::State& state) {
    const uint32_t payload = static_cast<uint32_t>(state.range(0));
    std::string stream;
    for (uint16_t i = 0; stream.size() < (1u << 20); ++i) {
        QuoteFrameHeader h;
        h.type = QFT_TemplateData;
        h.length = static_cast<uint16_t>(payload);
        h.requestNo = i;
        uint8_t raw[12];
        h.encode(raw);
        stream.append(reinterpret_cast<char*>(raw), 12);
        stream.append(payload, 'p');
    }
    auto buf = std::make_unique<RecvChunks>();
    size_t bytes = 0;
    for (auto _ : state) {
        size_t fed = 0;
        while (fed < stream.size()) {
            auto [room, ptr] = buf->getEmptyPtr();
            uint32_t n = static_cast<uint32_t>(std::min<size_t>({room, 65536, stream.size() - fed}));
            std::memcpy(ptr, stream.data() + fed, n);
            buf->addDataLen(n);
            fed += n;
            QuoteFrameHeader h;
            while (checkFrame(*buf, h) == FrameCheck::Complete) {
                buf->erase(QuoteFrame::kHeaderSize);
                uint32_t left = h.length;
                while (left > 0) {
                    auto [run, data] = buf->data();
                    uint32_t take = std::min(run, left);
                    benchmark::DoNotOptimize(data);
                    buf->erase(take);
                    left -= take;
                }
            }
        }
        bytes += stream.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CutFramesFromReceiveBuffer)->Arg(64)->Arg(4096)->Arg(65534);

class SumParser : public DynPackageParser {
public:
    int64_t sum = 0;
    bool onItem(const Item&, const uint8_t* value) override {
        sum += readInt32(value);
        return true;
    }
    void OnArrayItem(uint32_t, int32_t, const uint8_t* value, uint8_t type) override {
        if (type == IT_Int32) sum += readInt32(value);
    }
};

// A snapshot-like block: 30 masked int32 items and a 5-row book array.
void BM_ParseTemplateBlock(benchmark::State& state) {
    auto items = std::make_shared<DynPackageParser::Items>();
    for (int i = 0; i < 30; ++i) items->items.push_back({DynPackageParser::IT_Int32, i, nullptr});
    auto row = std::make_shared<DynPackageParser::Items>();
    row->mask = false;
    for (int i = 0; i < 4; ++i) row->items.push_back({DynPackageParser::IT_Int32, 100 + i, nullptr});
    items->items.push_back({DynPackageParser::IT_Array, 50, row});

    std::string block;
    auto put = [&](auto v) { block.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    put(uint16_t(10));
    put(uint8_t(4));
    for (uint8_t m : {0xFF, 0xFF, 0xFF, 0xFC}) put(m);  // the first 30 items present
    for (int i = 0; i < 30; ++i) put(int32_t(i * 1000));
    put(uint16_t(5));
    for (int r = 0; r < 5; ++r) {
        put(uint16_t(16));
        for (int i = 0; i < 4; ++i) put(int32_t(r * 10 + i));
    }
    SumParser parser;
    parser.setItems(items);
    for (auto _ : state) {
        bool ok = parser.ParsePackage(reinterpret_cast<const uint8_t*>(block.data()),
                                      static_cast<uint32_t>(block.size()));
        benchmark::DoNotOptimize(ok);
    }
    benchmark::DoNotOptimize(parser.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseTemplateBlock);

}  // namespace
