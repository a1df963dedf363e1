// Speed of the quote connection's hot paths: request frames written into the
// send ring, frames cut from the chunked receive buffer, blocks walked by the
// template-driven parser.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 4):
// a request frame into the ring 9.5 ns; a megabyte of frames with payloads
// of 64, 4,096 and 65,534 bytes cut in 205, 26.4 and 22.7 µs (5.1, 40 and
// 46 GB a second): 64-byte frames cost 9× the largest; a template block
// parsed in 453 ns.

#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "VXQuotation/QuoteData.h"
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

// Frames of a given payload size arriving in 64 KiB reads, only cut as the
// receive thread does: header check, payload runs, erase. The payloads are
// neither copied out nor inflated nor walked here.
void BM_OnlyCutFramesFromReceiveBuffer(benchmark::State& state) {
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
BENCHMARK(BM_OnlyCutFramesFromReceiveBuffer)->Arg(64)->Arg(4096)->Arg(65534);

// Hands every value to a real snapshot as the quote road would: prices in
// thousandths, the book rows into the bid/ask levels.
class SnapshotParser : public DynPackageParser {
public:
    QuoteData quote{QS_VEXO_PUSH};
    bool onItem(const Item& item, const uint8_t* value) override {
        const int32_t v = readInt32(value);
        const double price = v / 1000.0;
        switch (item.id) {
            case 0: quote.lastPrice = price; break;
            case 1: quote.openPrice = price; break;
            case 2: quote.highestPrice = price; break;
            case 3: quote.lowestPrice = price; break;
            case 4: quote.preClosePrice = price; break;
            case 5: quote.preSettlementPrice = price; break;
            case 6: quote.upperLimitPrice = price; break;
            case 7: quote.lowerLimitPrice = price; break;
            case 8: quote.volume = v; break;
            case 9: quote.turnover = double(v) * 10; break;
            case 10: quote.openInterest = v; break;
            case 11: quote.averagePrice = price; break;
            case 12: quote.tradingDay = 20250602; break;
            case 13: quote.updateTime = 101530; break;
            case 14: quote.updateMillisec = v % 1000; break;
            default: quote.settlementPrice = price; break;
        }
        return true;
    }
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override {
        if (type != IT_Int32 || row >= uint32_t(QuoteData::kLevels)) return;
        AskBidLevel& level = quote.getAskBid(int(row));
        const int32_t v = readInt32(value);
        switch (id) {
            case 100: level.bidPrice = v / 1000.0; break;
            case 101: level.bidVolume = v; break;
            case 102: level.askPrice = v / 1000.0; break;
            default: level.askVolume = v; break;
        }
    }
};

// A snapshot-like block: 30 masked int32 items and a 5-row book array, its
// values handed to a QuoteData.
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
    SnapshotParser parser;
    parser.setItems(items);
    for (auto _ : state) {
        bool ok = parser.ParsePackage(reinterpret_cast<const uint8_t*>(block.data()),
                                      static_cast<uint32_t>(block.size()));
        benchmark::DoNotOptimize(ok);
    }
    benchmark::DoNotOptimize(parser.quote.lastPrice);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseTemplateBlock);

}  // namespace
