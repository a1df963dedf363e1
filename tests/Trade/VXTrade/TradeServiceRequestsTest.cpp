// The account-service requests on their own: plain passwords are wiped when a
// request goes, and the commission query's choice of kind by the trade code.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>

#include "Trade/VXTrade/TradeQueryRequests.h"

namespace {

constexpr const char* kSecret = "Pa55w0rdSecret";

// Builds a request in a buffer of its own, destroys it, and says whether the
// secret is still anywhere in the bytes it occupied.
template <class R, class... Args>
bool secretSurvives(Args&&... args) {
    alignas(R) unsigned char storage[sizeof(R)];
    R* r = new (storage) R(std::forward<Args>(args)...);
    const std::string_view secret(kSecret);
    auto find = [&] {
        return std::search(storage, storage + sizeof storage, secret.begin(), secret.end()) != storage + sizeof storage;
    };
    EXPECT_TRUE(find()) << "the request should hold the secret while it lives";
    r->~R();
    return find();
}

}  // namespace

TEST(TradeServiceRequestsTest, PlainPasswordsAreWipedWhenTheRequestGoes) {
    const std::vector<std::pair<const char*, std::function<bool()>>> kinds = {
        {"202 old", [] { return secretSurvives<ReqUserPasswordUpdateRequest>(kSecret, "new", nullptr); }},
        {"202 new", [] { return secretSurvives<ReqUserPasswordUpdateRequest>("old", kSecret, nullptr); }},
        {"203 old", [] { return secretSurvives<ReqTradingAccountPasswordUpdateRequest>(kSecret, "n", nullptr); }},
        {"203 new", [] { return secretSurvives<ReqTradingAccountPasswordUpdateRequest>("o", kSecret, nullptr); }},
        {"204 funds",
         [] { return secretSurvives<ReqFromBankToFutureByFutureRequest>(1.0, "acc", kSecret, "bank", "1", "2", nullptr); }},
        {"204 bank",
         [] { return secretSurvives<ReqFromBankToFutureByFutureRequest>(1.0, "acc", "f", kSecret, "1", "2", nullptr); }},
        {"205 funds",
         [] { return secretSurvives<ReqFromFutureToBankByFutureRequest>(1.0, "acc", kSecret, "bank", "1", "2", nullptr); }},
        {"205 bank",
         [] { return secretSurvives<ReqFromFutureToBankByFutureRequest>(1.0, "acc", "f", kSecret, "1", "2", nullptr); }},
        {"230 funds",
         [] { return secretSurvives<ReqQueryBankAccountMoneyByFutureRequest>("acc", kSecret, "b", "1", "2", nullptr); }},
        {"230 bank",
         [] { return secretSurvives<ReqQueryBankAccountMoneyByFutureRequest>("acc", "f", kSecret, "1", "2", nullptr); }},
    };
    for (const auto& [name, survives] : kinds) EXPECT_FALSE(survives()) << name;
}

// Forty characters are kept; the forty-first is cut, as the record's field holds.
TEST(TradeServiceRequestsTest, PasswordsAreKeptToFortyCharacters) {
    const std::string forty(40, 'p');
    ReqUserPasswordUpdateRequest r("old", (forty + "q").c_str(), nullptr);
    EXPECT_EQ(std::string(r.newPassword()), forty);
}

TEST(TradeServiceRequestsTest, CommissionKindFollowsTheWholeCode) {
    struct Case {
        const char* code;
        int kind;
    };
    for (Case c : {Case{"m2409-C-3000", 236}, Case{"SR409C6000", 236}, Case{"IO2406-P-3500", 236},
                   Case{"cu2409C72000", 236}, Case{"rb2410", 234}, Case{"m2409", 234}, Case{"SP m2409&m2501", 234},
                   Case{"abcd2409-C-3000", 234}, Case{"m24-C-3000", 234}, Case{"m2409-X-3000", 234}, Case{"", 234}})
        EXPECT_EQ(commissionRateKind(c.code), c.kind) << c.code;
}
