#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"

namespace {

std::vector<uint32_t> postedEvents() {
    std::vector<uint32_t> out;
    for (const auto& d : CompanyMsgCenter::getInstance().takePending()) out.push_back(d.id);
    return out;
}

// The texts of the newest `n` records, oldest first.
std::vector<std::wstring> newestTexts(size_t n) {
    std::vector<std::wstring> out;
    for (size_t i = n; i-- > 0;)
        if (auto r = Logs::getInstance().ordinary().at(i)) out.push_back(r->text);
    return out;
}

}  // namespace

// Held records, a maker's among them and a nested holding's, stay out of
// the list and post nothing until the outermost holding ends; then each is
// filed in the order it was made, the maker's in its place, with its events
// and the error's pop-up.
TEST(LogsHolding, RecordsWaitForTheOutermostEndAndKeepTheirOrder) {
    Logs& logs = Logs::getInstance();
    std::vector<std::wstring> popped;
    logs.setPopErrorSink([&](const Logs::LogMsgPtr& r) { popped.push_back(r->text); });
    logs.addLogText(2, L"", L"before");
    postedEvents();
    {
        const Logs::Holding outer;
        logs.addLogText(2, L"", L"a");
        logs.later([&] { logs.addLogText(2, L"", L"b"); });
        logs.addErrorText(1, L"", L"c");
        {
            const Logs::Holding inner;
            logs.addLogText(2, L"", L"d");
        }
        EXPECT_EQ(logs.ordinary().at(0)->text, L"before");
        EXPECT_TRUE(postedEvents().empty());
        EXPECT_TRUE(popped.empty());
    }
    EXPECT_EQ(newestTexts(5), (std::vector<std::wstring>{L"before", L"a", L"b", L"c", L"d"}));
    // The hub keeps one of each pending event.
    EXPECT_EQ(postedEvents(), (std::vector<uint32_t>{kMsgLogRecord, kMsgErrorRecord}));
    EXPECT_EQ(popped, std::vector<std::wstring>{L"c"});
    // The next holding starts empty: nothing filed twice.
    { const Logs::Holding again; }
    EXPECT_EQ(newestTexts(1), std::vector<std::wstring>{L"d"});
    logs.setPopErrorSink(nullptr);
}

// Without a holding a maker runs at once; another thread's records are
// filed at once while this one holds its own.
TEST(LogsHolding, OnlyTheHoldingThreadsRecordsWait) {
    Logs& logs = Logs::getInstance();
    logs.later([&] { logs.addLogText(2, L"", L"now"); });
    EXPECT_EQ(newestTexts(1), std::vector<std::wstring>{L"now"});
    {
        const Logs::Holding holding;
        logs.addLogText(2, L"", L"mine");
        std::thread([&] { logs.addLogText(2, L"", L"other"); }).join();
        EXPECT_EQ(newestTexts(1), std::vector<std::wstring>{L"other"});
    }
    EXPECT_EQ(newestTexts(2), (std::vector<std::wstring>{L"other", L"mine"}));
}

// A held record, and one a maker makes, carry the time they were made (the
// maker's call), not the time the holding ended.
TEST(LogsHolding, HeldRecordsKeepTheTimeTheyWereMadeAt) {
    Logs& logs = Logs::getInstance();
    int64_t made = 0;
    {
        const Logs::Holding holding;
        logs.addLogText(2, L"", L"held");
        logs.later([&] { logs.addLogText(2, L"", L"made later"); });
        // The list itself is not held: its records read the clock.
        made = logs.ordinary().add(false, 2, L"", L"tick")->time;
        int64_t now = made;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (now <= made + 1 && std::chrono::steady_clock::now() < bound)
            now = logs.ordinary().add(false, 2, L"", L"tick")->time;
        ASSERT_GT(now, made + 1) << "the clock did not move";
    }
    const Logs::LogMsgPtr held = logs.ordinary().at(1);
    const Logs::LogMsgPtr later = logs.ordinary().at(0);
    ASSERT_EQ(held->text, L"held");
    ASSERT_EQ(later->text, L"made later");
    EXPECT_LE(held->time, made);
    EXPECT_LE(later->time, made);
}
