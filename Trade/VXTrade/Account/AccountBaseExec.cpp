// An account's exercise and self-close requests (cancel one or all, their
// reports and answers into the books), its requests for quote, and the
// insertors an asset-management server lists for it. Callbacks run on the
// library's thread; the cancels on their caller's.

#include <string.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountTexts.h"

namespace {

// A null info counts as success, so a true result also guarantees that info can be dereferenced.
bool hasError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

// Reads at most N characters, so a field filled to its last byte without a terminator is still
// safe to view: char[4] holding ABCD gives 4 characters, AB plus a zero gives 2. The view points
// into the field and must not outlive it.
template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace

InsertorInfo::InsertorInfo(const TradeAsset::CThostFtdcInsertorField& rec) : record(rec) {
    name = from_gbk(fieldText(rec.InsertorName));
    // The limit is applied after conversion, so it counts wide characters and not GBK bytes, and
    // cannot split a multi-byte character.
    if (name.size() > kMaxName) name.resize(kMaxName);
}

// ---- exercise and self-close ----

const wchar_t* AccountBase::cancelExecOrder(const ExecOrderInfo& record, int32_t logType) {
    const OrderKey_t& key = record.getKey();
    const std::string sysId = key.sysID.c_str();
    const wchar_t* error = record.isExercise() ? execOrderAction(sysId.c_str(), key.exchangeID)
                                               : selfCloseOrderAction(sysId.c_str(), key.exchangeID);
    // The error text goes back to the caller unlogged; a null result means the cancel request was
    // passed on without an error, not that the order is cancelled.
    if (error) return error;
    if (record.isExercise()) Logs::getInstance().addLog(logType, logSource(), L"行权撤单：委托号{}", to_wide(sysId));
    else Logs::getInstance().addLog(logType, logSource(), L"自对冲撤单：委托号{}", to_wide(sysId));
    return nullptr;
}

const wchar_t* AccountBase::cancelAllExecOrders(int32_t logType) {
    for (const ExecOrderInfoPtr& record : m_suit.execOrders().getRevocableExecOrderInfos()) {
        if (!record) {
            VX_ASSERT_FAIL();
            continue;
        }
        // The first failure ends the loop: with three records and an error on the second, the
        // first cancel stays sent and the third is not tried.
        if (const wchar_t* error = cancelExecOrder(*record, logType)) return error;
    }
    return nullptr;
}

void AccountBase::OnRspQryExecOrder(CTP_677::CThostFtdcExecOrderField* p, CThostFtdcRspInfoField* info,
                                    int requestId, bool isLast) {
    TradeBase::OnRspQryExecOrder(p, info, requestId, isLast);
    // The base handler has already seen the answer by now. An error or an empty result leaves the
    // books as they are and posts no event.
    if (hasError(info) || !p) return;
    m_suit.onExecOrder(*p);
    postEvent(kMsgExecOrdersChanged);
}

void AccountBase::OnRtnExecOrder(CTP_677::CThostFtdcExecOrderField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    m_suit.onExecOrder(*p);
    // An exercise report also asks for positions again once the account is ready; a self-close
    // report updates the books and posts the event without that query.
    if (isReady()) queryPositions();
    postEvent(kMsgExecOrdersChanged);
}

void AccountBase::OnRspQryOptionSelfClose(CTP_677::CThostFtdcOptionSelfCloseField* p, CThostFtdcRspInfoField* info,
                                          int requestId, bool isLast) {
    TradeBase::OnRspQryOptionSelfClose(p, info, requestId, isLast);
    if (hasError(info) || !p) return;
    m_suit.onOptionSelfClose(*p);
    postEvent(kMsgExecOrdersChanged);
}

void AccountBase::OnRtnOptionSelfClose(CTP_677::CThostFtdcOptionSelfCloseField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    m_suit.onOptionSelfClose(*p);
    postEvent(kMsgExecOrdersChanged);
}

// ---- requests for quote ----

bool AccountBase::LessForQuoteInfo::operator()(const std::shared_ptr<ForQuoteInfo>& a,
                                               const std::shared_ptr<ForQuoteInfo>& b) const {
    // A null entry compares as an empty reference and sorts first. References are ordered as text,
    // not as numbers, so "10" comes before "9".
    const char* x = a ? a->forQuoteRef : "";
    const char* y = b ? b->forQuoteRef : "";
    if (!x[0] || !y[0]) VX_ASSERT_FAIL();
    // Unsigned bytes, a proper prefix first: what strcmp gives.
    return std::strcmp(x, y) < 0;
}

void AccountBase::OnRspQryForQuote(CTP_677::CThostFtdcForQuoteField* p, CThostFtdcRspInfoField* info, int requestId,
                                   bool isLast) {
    TradeBase::OnRspQryForQuote(p, info, requestId, isLast);
    if (p) {
        auto record = std::make_shared<ForQuoteInfo>(*p);
        std::unique_lock lock(m_forQuoteLock);
        // The vector stays sorted by reference, and the search finds the first entry not less than
        // the new one. With "1" and "3" held, "2" lands on "3" and goes in before it, while a
        // second "3" lands on its equal and is dropped.
        auto at = std::lower_bound(m_forQuotes.begin(), m_forQuotes.end(), record, LessForQuoteInfo());
        // A later answer never replaces a known request.
        if (at == m_forQuotes.end() || LessForQuoteInfo()(record, *at)) m_forQuotes.insert(at, record);
    }
    // Posted even when the last answer carries no record, so an empty result is announced too.
    if (isLast) postEvent(kMsgForQuotesChanged);
}

void AccountBase::OnErrRtnForQuoteInsert(CTP_677::CThostFtdcInputForQuoteField* p, CThostFtdcRspInfoField* info) {
    (void)p;
    if (!hasError(info)) {
        VX_ASSERT_FAIL();
        return;
    }
    LogBrokerError e;
    e.errorId = info->ErrorID;
    e.errorMsg = to_utf8String(account_texts::errorText(*info));
    Logs::getInstance().logError(kLogForQuote, logSource(), &e);
}

std::shared_ptr<ForQuoteInfo> AccountBase::getForQuoteInfo(size_t index) const {
    std::shared_lock lock(m_forQuoteLock);
    // The index is checked under the lock because the list may have changed since the caller read
    // the count. An insertion shifts later entries, so an index is no lasting name for a request.
    return index < m_forQuotes.size() ? m_forQuotes[index] : nullptr;
}

size_t AccountBase::getForQuoteCount() const {
    std::shared_lock lock(m_forQuoteLock);
    return m_forQuotes.size();
}

// ---- insertors ----

void AccountBase::OnRspQryInsertor(TradeAsset::CThostFtdcInsertorField* p, CThostFtdcRspInfoField* info,
                                   int requestId, bool isLast) {
    (void)requestId;
    if (hasError(info)) {
        onLoginError(info->ErrorID, account_texts::errorText(*info));
        return;
    }
    if (p) {
        // Records gather here across callbacks and readers don't see them until the last answer
        // publishes a copy. If no record ever arrived there is nothing to publish, and the count
        // stays 0. Logging out drops the collection.
        if (!m_insertorsCollecting) m_insertorsCollecting = std::make_shared<std::vector<std::shared_ptr<const InsertorInfo>>>();
        m_insertorsCollecting->push_back(std::make_shared<const InsertorInfo>(*p));
    }
    // Readers only ever see a complete answer.
    if (isLast && m_insertorsCollecting)
        m_insertors.store(std::make_shared<const std::vector<std::shared_ptr<const InsertorInfo>>>(*m_insertorsCollecting));
}

size_t AccountBase::getInsertorCount() const {
    auto list = m_insertors.load();
    return list ? list->size() : 0;
}

std::shared_ptr<const InsertorInfo> AccountBase::getInsertor(size_t index) const {
    // The loaded pointer keeps this list alive even if a newer one is stored meanwhile. Count and
    // entry are loaded separately, hence the bounds check.
    auto list = m_insertors.load();
    return list && index < list->size() ? (*list)[index] : nullptr;
}

const wchar_t* AccountBase::getInsertorName(size_t index, wchar_t* buf, size_t n) const {
    std::shared_ptr<const InsertorInfo> insertor = getInsertor(index);
    if (!insertor || !buf || n == 0) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // One place is kept for the terminator: a 5-character name with n = 4 copies 3 characters and
    // ends at buf[3]; n = 1 gives an empty string. The last element is written too, so n must not
    // exceed the buffer's real size in wide characters.
    const size_t len = std::min(insertor->name.size(), n - 1);
    std::wmemcpy(buf, insertor->name.data(), len);
    buf[len] = 0;
    buf[n - 1] = 0;
    return buf;
}
