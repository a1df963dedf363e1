// Releasing trader library instances: every instance given up gets its one
// Release, on a thread that is neither the one giving it up nor the library's
// own, also while the thread pool stops; the binding lives until Release has
// returned, so a callback never reaches a freed object (the sanitizers watch).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Include/Thread/ThreadPool.h"
#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/TraderReleaser.h"
#include "Trade/VXTrade/TradeBase.h"
#include "TradeApi/FakeLibraries.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

// A library instance with a callback thread of its own, as the real ones have:
// from Init it keeps answering money queries; Release stops and joins that thread.
struct BusyLib : fake677::Lib {
    std::atomic<bool> running{false};
    std::thread callbacks;
    std::atomic<int> releases{0};
    std::atomic<std::thread::id> releasedOn{};

    void Init() override {
        running = true;
        callbacks = std::thread([this] {
            CTP_677::CThostFtdcTradingAccountField money{};
            while (running) {
                spi->OnRspQryTradingAccount(&money, nullptr, 1, true);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    void Release() override {
        releases.fetch_add(1);
        releasedOn = std::this_thread::get_id();
        stopCallbacks();
    }
    ~BusyLib() { stopCallbacks(); }

private:
    void stopCallbacks() {
        running = false;
        if (callbacks.joinable() && callbacks.get_id() != std::this_thread::get_id()) callbacks.join();
    }
};

class MoneyAccount : public TradeBase, public std::enable_shared_from_this<MoneyAccount> {
public:
    MoneyAccount() : TradeBase(nullptr) {}
    std::shared_ptr<TradeBase> getSelf() override { return shared_from_this(); }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
    void OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int,
                                bool) override {
        answers.fetch_add(1);
    }
    // Binds the library through the v6.7.7 adapter and starts its callbacks.
    void attach(BusyLib& lib) {
        auto adapter = std::make_unique<CTP_677::CTPTrader>(getSelf(), nullptr);
        adapter->attach(&lib);
        auto* raw = adapter.get();
        {
            std::lock_guard g(apiLock());
            adoptApiUnsafe(std::move(adapter), 2);
        }
        raw->Init();
    }
    std::atomic<int> answers{0};
};

bool eventually(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

// Under load the pool dropped queued release tasks when it stopped; a dropped
// task freed the binding without Release and the library's thread called into it.
TEST(TraderReleaserTest, BindingsGivenUpWhileThePoolStopsAreEachReleasedOnce) {
    constexpr int kBindings = 32;
    std::vector<std::unique_ptr<BusyLib>> libs;
    std::vector<std::shared_ptr<MoneyAccount>> accounts;
    std::vector<std::weak_ptr<MoneyAccount>> gone;
    for (int i = 0; i < kBindings; ++i) {
        libs.push_back(std::make_unique<BusyLib>());
        accounts.push_back(std::make_shared<MoneyAccount>());
        gone.push_back(accounts.back());
        accounts.back()->attach(*libs.back());
    }
    for (auto& a : accounts) ASSERT_TRUE(eventually([&] { return a->answers.load() > 0; }));

    AssertCounter asserts;
    VXThreadPool& pool = VXThreadPool::getInstance();
    RestartPoolAtEnd restartPool;
    // Keeps the pool's workers busy, so the stop finds work queued.
    for (int i = 0; i < 64; ++i) pool.add([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    std::thread stopper([&pool] { pool.stop(); });
    // Half while the pool stops, half after: the binding goes with its last user.
    for (int i = 0; i < kBindings; ++i) {
        if (i == kBindings / 2) stopper.join();
        accounts[i]->releaseApi();
        accounts[i].reset();
    }
    TraderReleaser::getInstance().drain();

    EXPECT_EQ(TraderReleaser::getInstance().pending(), 0u);
    for (int i = 0; i < kBindings; ++i) {
        EXPECT_EQ(libs[i]->releases.load(), 1) << "binding " << i;
        EXPECT_NE(libs[i]->releasedOn.load(), std::this_thread::get_id()) << "released in place, binding " << i;
        EXPECT_TRUE(gone[i].expired()) << "binding " << i << " outlived its release";
    }
    EXPECT_EQ(asserts.delta(), 0u);
}

// A library callback that gives its instance up (a lost front) must not wait for
// the library's own thread, which is the one running it.
TEST(TraderReleaserTest, InstanceGivenUpInsideItsCallbackIsReleasedElsewhere) {
    // Not even when the pool has stopped and cannot take the release. Later
    // tests of the process get it back, however this one ends.
    VXThreadPool::getInstance().stop();
    RestartPoolAtEnd restartPool;
    BusyLib lib;
    auto account = std::make_shared<MoneyAccount>();
    account->attach(lib);
    ASSERT_TRUE(eventually([&] { return account->answers.load() > 0; }));
    std::thread::id callbackThread = lib.callbacks.get_id();
    // The library's thread gives the instance up from inside a callback.
    std::atomic<bool> asked{false};
    struct Disconnecting : TraderSpi {
        MoneyAccount* account;
        std::atomic<bool>* asked;
        void OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int,
                                    bool) override {
            if (!asked->exchange(true)) account->releaseApi();
        }
    };
    auto disconnecting = std::make_shared<Disconnecting>();
    disconnecting->account = account.get();
    disconnecting->asked = &asked;
    std::shared_ptr<TraderSpi> bound;
    {
        std::lock_guard g(account->apiLock());
        bound = account->getApiUnsafe()->replaceSpi(disconnecting);
    }
    ASSERT_TRUE(eventually([&] { return lib.releases.load() == 1; }));
    TraderReleaser::getInstance().drain();
    EXPECT_NE(lib.releasedOn.load(), callbackThread);
    EXPECT_FALSE(lib.running.load());
    EXPECT_FALSE(account->hasApi());
}
