#pragma once
// The account fixture of the dialog tests against the simulated broker: a
// headless UI with its application, a request time-out short enough to see
// a silent broker, and an account logged in with nothing in flight.

#include <cstring>
#include <memory>
#include <string>

#include "Account/e2e/AccountSimFixture.h"
#include "DialogDriver.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

class AccountDialogSim : public AccountSimFixture {
protected:
    AccountDialogSim() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        ui = std::make_unique<TestApp>();
        EXPECT_EQ(ui->init(), 0);
    }
    ~AccountDialogSim() override {
        ui.reset();
        UIPlatform::install(nullptr);
    }
    void SetUp() override {
        AccountSimFixture::SetUp();
        PathConfig::getInstance().setInstallFolders();
        // A silent broker is noticed quickly; the simulator answers at once.
        TimingProfile::getInstance().tradeRequestTimeout = ms(300);
    }

    // Logged in with nothing queued or in flight.
    std::shared_ptr<Account> loggedIn(const char* password = "secret") {
        auto a = makeAccount(1, "u1", password);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        EXPECT_TRUE(idle(*a));
        return a;
    }
    static bool idle(AccountBase& a) {
        return eventually([&] { return a.waitingCount() == 0 && !a.getCurrentRequest(0); });
    }
    // Waits until the driver has seen `n` boxes.
    static DialogDriver::Step boxesSeen(const DialogDriver* const& driver, size_t n) {
        return [&driver, n] { return driver && driver->boxes.size() >= n; };
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> ui;
};

}  // namespace vxtest
