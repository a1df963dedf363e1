/*
 * Pins the id-to-name lookup by exact names for sampled ids, then by a count that catches a single
 * name added or lost elsewhere.
 */
#include <gtest/gtest.h>

#include "Halvane/Logs/LogTypes.h"

TEST(LogTypeName, NamesSharedAndMissingIds) {
    const struct {
        uint32_t id;
        const wchar_t* name;
    } cases[] = {
        {1, L"错误"},           {50, L"灾难：内存不足"}, {107, L"交易：确认结算单"},
        {201, L"交易：确认结算单"}, {102, L"交易：下单"},   {244, L"交易：下单"},
        {104, L"交易：撤单"},     {245, L"交易：撤单"},   {1500, L"CTP行情"},
        {3362, L"用户：导入条件单"}, {5301, L"网格交易"},   {0, L""},
        {11, L""},              {109, L""},            {250, L""},
        {2002, L""},            {3363, L""},           {5302, L""},
    };
    for (const auto& c : cases) EXPECT_STREQ(LogTypeName(c.id), c.name) << c.id;
}

TEST(LogTypeName, TableHoldsExactly173Ids) {
    int named = 0;
    // Reading the first character relies on unnamed ids giving an empty string, never null; shared
    // names count once per id.
    for (uint32_t id = 0; id < 70000; ++id) named += LogTypeName(id)[0] != 0;
    EXPECT_EQ(named, 173);
}
