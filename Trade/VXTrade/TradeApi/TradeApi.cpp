/*
 * Shared half of the library adapters: it holds the bound callback object and the optional
 * extension, passes extension answers to whichever object is bound at that moment, and counts
 * living adapters so that the loader knows when a library may be unloaded.
 */
#include "Trade/VXTrade/TradeApi/TradeApi.h"

#include "Include/VXLog.h"

const std::shared_ptr<TraderSpi>& TraderSpi::inert() {
    static const std::shared_ptr<TraderSpi> sink = std::make_shared<TraderSpi>();
    return sink;
}

namespace {
std::atomic<int> g_liveAdapters{0};
}  // namespace

TraderApi::TraderApi(std::shared_ptr<TraderSpi> spiIn, TradeAsset::CThostFtdcTraderApiEx* exIn)
    : spi(VX_ASSERT(spiIn) ? std::move(spiIn) : TraderSpi::inert()), ex(exIn), m_target(spi.get()) {
    g_liveAdapters.fetch_add(1);
    if (ex) ex->RegisterSpi(this);
}

TraderApi::~TraderApi() { g_liveAdapters.fetch_sub(1); }

int TraderApi::liveCount() { return g_liveAdapters.load(); }

void TraderApi::OnRspQryInsertor(TradeAsset::CThostFtdcInsertorField* p, CTP_Shared::CThostFtdcRspInfoField* info,
                                 int nRequestID, bool bIsLast) {
    target()->OnRspQryInsertor(p, info, nRequestID, bIsLast);
}

std::shared_ptr<TraderSpi> TraderApi::replaceSpi(std::shared_ptr<TraderSpi> next) {
    if (!next) {
        VX_ASSERT_FAIL();
        next = TraderSpi::inert();
    }
    // The atomic moves first, while `spi` still owns the old object; after the swap `next` owns it
    // and hands it to the caller.
    m_target.store(next.get(), std::memory_order_release);
    std::swap(spi, next);
    return next;
}

void TraderApi::releaseEx() {
    if (ex) {
        auto* e = ex;
        ex = nullptr;
        e->Release();
    }
}
