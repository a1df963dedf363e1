// What appending one record to an account's order log costs the thread that
// reports it: an order report (the widest record, about 250 bytes) and a trade,
// with the write timer flushing to the day's file in the background as in
// production. Beside it the same records written straight to a file, one
// write() each, which is what the log's memory chain keeps off the callback
// thread.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 10):
// an order report appended in 0.98 µs, a trade in 0.74 µs, 1.5 µs of CPU
// each with 4 threads appending; one write() a record 2.22 µs: the log keeps
// 2.3× to 3× the cost off the callback thread.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Trade/VXTrade/Log/LogAccOrders.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"

namespace {

class BenchOwner : public TradeBase {
public:
    BenchOwner() : TradeBase(nullptr, "80012345", "", "") {}
    std::shared_ptr<TradeBase> getSelf() override { return nullptr; }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
};

template <size_t N>
void put(char (&field)[N], const char* s) {
    std::strncpy(field, s, N - 1);
}

std::filesystem::path benchFolder() {
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vxbench-orderlog";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        setenv("LOCALAPPDATA", d.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        PathConfig::getInstance().setAccount(L"80012345");
        return d;
    }();
    return dir;
}

CTP_677::CThostFtdcOrderField order() {
    CTP_677::CThostFtdcOrderField o{};
    put(o.InvestorID, "80012345");
    put(o.InstrumentID, "rb2410");
    put(o.OrderRef, "        1203");
    put(o.UserID, "80012345");
    o.OrderPriceType = '2';
    o.Direction = '0';
    put(o.CombOffsetFlag, "0");
    put(o.CombHedgeFlag, "1");
    o.LimitPrice = 3521;
    o.VolumeTotalOriginal = 5;
    o.TimeCondition = '3';
    o.VolumeCondition = '1';
    o.ContingentCondition = '1';
    put(o.ExchangeID, "SHFE");
    put(o.ExchangeInstID, "rb2410");
    put(o.OrderSysID, "      493021");
    o.OrderStatus = '3';
    o.VolumeTotal = 5;
    put(o.InsertDate, "20240612");
    put(o.InsertTime, "09:31:07");
    put(o.StatusMsg, "未成交");
    o.BrokerOrderSeq = 88213;
    return o;
}

CTP_677::CThostFtdcTradeField trade() {
    CTP_677::CThostFtdcTradeField t{};
    put(t.InvestorID, "80012345");
    put(t.InstrumentID, "rb2410");
    put(t.OrderRef, "        1203");
    put(t.ExchangeID, "SHFE");
    put(t.TradeID, "       77310");
    t.Direction = '0';
    put(t.OrderSysID, "      493021");
    t.Price = 3521;
    t.Volume = 5;
    put(t.TradeDate, "20240612");
    put(t.TradeTime, "09:31:07");
    return t;
}

void BM_OrderLogAppendOrderReport(benchmark::State& state) {
    benchFolder();
    BenchOwner owner;
    const auto o = order();
    for (auto _ : state) owner.orderLog().logRtnOrder(o);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderLogAppendOrderReport);

void BM_OrderLogAppendTrade(benchmark::State& state) {
    benchFolder();
    BenchOwner owner;
    const auto t = trade();
    for (auto _ : state) owner.orderLog().logRtnTrade(t);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderLogAppendTrade);

// The alternative: each record written to the file by the reporting thread.
void BM_DirectWritePerRecord(benchmark::State& state) {
    const auto path = benchFolder() / "direct";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    BenchOwner owner;
    owner.orderLog().logRtnOrder(order());
    const std::string record = owner.orderLog().pendingBytes();
    for (auto _ : state) benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectWritePerRecord);

// Threads of several accounts' callbacks and senders appending to one log.
void BM_OrderLogAppendContended(benchmark::State& state) {
    benchFolder();
    static BenchOwner owner;
    const auto o = order();
    for (auto _ : state) owner.orderLog().logRtnOrder(o);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderLogAppendContended)->Threads(4)->UseRealTime();

}  // namespace
