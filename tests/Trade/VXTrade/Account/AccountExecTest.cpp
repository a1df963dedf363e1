// An account's requests for quote, insertors and exercise cancels as the
// library's answers leave them: the for-quote list keeps the first record of
// a request, insertors appear only with the answer's last record, names are
// cut to the caller's buffer, and a cancel-all with nothing revocable is a
// quiet success.

#include <gtest/gtest.h>

#include <cstring>

#include "Halvane/Logs/Logs.h"
#include "Position/BooksFixture.h"

using namespace books;

namespace {

using AccountExecTest = BooksTest;

CThostFtdcForQuoteField forQuote(const char* ref, char status) {
    CThostFtdcForQuoteField r{};
    put(r.ForQuoteRef, ref);
    put(r.InstrumentID, "m2409-C-3000");
    put(r.InsertTime, "09:31:00");
    r.ForQuoteStatus = status;
    return r;
}

TEST_F(AccountExecTest, ForQuoteListKeepsTheFirstRecordOfARequestInReferenceOrder) {
    for (const char* ref : {"12", "3", "120"}) {
        auto r = forQuote(ref, 'a');
        account->OnRspQryForQuote(&r, nullptr, 0, false);
    }
    auto again = forQuote("3", 'c');
    account->OnRspQryForQuote(&again, nullptr, 0, true);
    ASSERT_EQ(account->getForQuoteCount(), 3u);
    EXPECT_STREQ(account->getForQuoteInfo(0)->forQuoteRef, "12");
    EXPECT_STREQ(account->getForQuoteInfo(1)->forQuoteRef, "120") << "a proper prefix first, then by byte";
    EXPECT_STREQ(account->getForQuoteInfo(2)->forQuoteRef, "3");
    EXPECT_EQ(account->getForQuoteInfo(2)->status, 'a') << "a later answer does not replace it";
    EXPECT_FALSE(account->getForQuoteInfo(3));
}

TEST_F(AccountExecTest, InsertorsAppearAtTheLastRecordNamesFitTheBuffer) {
    TradeAsset::CThostFtdcInsertorField rec{};
    put(rec.InsertorID, "i1");
    put(rec.InsertorName, "\xd5\xc5\xc8\xfd");  // GBK
    account->OnRspQryInsertor(&rec, nullptr, 1, false);
    EXPECT_EQ(account->getInsertorCount(), 0u) << "not before the last record";
    put(rec.InsertorID, "i2");
    account->OnRspQryInsertor(&rec, nullptr, 1, true);
    ASSERT_EQ(account->getInsertorCount(), 2u);
    EXPECT_EQ(account->getInsertor(1)->name, L"张三");
    EXPECT_EQ(std::string(account->getInsertor(1)->record.InsertorID), "i2");
    wchar_t one[1] = {L'x'};
    ASSERT_TRUE(account->getInsertorName(0, one, 1));
    EXPECT_EQ(one[0], 0);
    wchar_t two[2];
    EXPECT_STREQ(account->getInsertorName(0, two, 2), L"张");
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(account->getInsertorName(2, two, 2));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(account->getInsertor(2));
}

TEST_F(AccountExecTest, CancelAllWithNothingRevocableSucceedsQuietly) {
    const size_t records = Logs::getInstance().ordinary().size();
    EXPECT_EQ(account->cancelAllExecOrders(3001), nullptr);
    EXPECT_EQ(Logs::getInstance().ordinary().size(), records);
}

}  // namespace
