#pragma once
// The account services a user starts from a dialog, each one request of the
// account's queue: login and funds password changes, transfers between bank and
// futures account, the bank balance, the contracted banks, bank registrations,
// transfer records and the margin-monitoring centre's token. Each carries the
// caller's arguments and a callback that hears the answer or a time-out.
//
// Callbacks run on the library's callback thread, a timer thread or the sending
// thread, always with the binding's API lock held: they must not queue on the
// same account directly and hand user-interface work to the UI thread. A caller
// that closed its dialog on a time-out must ignore later calls.
//
// Plain passwords live inside a request only until it is destroyed, and are
// wiped then.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/TradeRequest.h"

namespace trade_request {
using Api = CTP_677::CThostFtdcTraderApi;

// (answer record or null, error record or null, timed out)
template <class Rec>
using ResultCallback = std::function<void(Rec*, CThostFtdcRspInfoField*, bool)>;
// (records collected so far, in arrival order; error record or null; timed out)
template <class Rec>
using ListCallback =
    std::function<void(const std::vector<std::shared_ptr<const Rec>>&, CThostFtdcRspInfoField*, bool)>;

// A plain text of at most `Width` characters, wiped when the request goes.
template <size_t Width>
class PlainField {
public:
    explicit PlainField(const char* text) { copyText(m_text, text); }
    ~PlainField() { explicit_bzero(m_text, sizeof m_text); }
    PlainField(const PlainField&) = delete;
    PlainField& operator=(const PlainField&) = delete;
    const char* c_str() const { return m_text; }

private:
    char m_text[Width + 1];
};
}  // namespace trade_request

// A request answered once with one record (kinds 202 to 205 and 230): the
// callback hears the answer, or each time-out.
template <int Kind, auto Fn, class Answer>
class TradeResultRequest : public TradeRequestT0<Kind, Fn> {
public:
    using Callback = trade_request::ResultCallback<Answer>;

    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override {
        // A single answer is expected; an unflagged one still reaches the caller.
        if (!isLast) VX_ASSERT_FAIL();
        if (m_callback) m_callback(static_cast<Answer*>(record), info, false);
    }
    void onTimeout() override {
        if (m_callback) m_callback(nullptr, nullptr, true);
    }

protected:
    explicit TradeResultRequest(Callback callback) : m_callback(std::move(callback)) {}

private:
    Callback m_callback;
};

class ReqUserPasswordUpdateRequest
    : public TradeResultRequest<202, &trade_request::Api::ReqUserPasswordUpdate,
                                CTP_677::CThostFtdcUserPasswordUpdateField> {
public:
    ReqUserPasswordUpdateRequest(const char* oldPassword, const char* newPassword, Callback callback)
        : TradeResultRequest(std::move(callback)), m_old(oldPassword), m_new(newPassword) {}
    // What the binding keeps once the broker took the change.
    const char* newPassword() const { return m_new.c_str(); }

protected:
    void complete(Record& rec) override;

private:
    trade_request::PlainField<40> m_old;
    trade_request::PlainField<40> m_new;
};

class ReqTradingAccountPasswordUpdateRequest
    : public TradeResultRequest<203, &trade_request::Api::ReqTradingAccountPasswordUpdate,
                                CTP_677::CThostFtdcTradingAccountPasswordUpdateField> {
public:
    ReqTradingAccountPasswordUpdateRequest(const char* oldPassword, const char* newPassword, Callback callback)
        : TradeResultRequest(std::move(callback)), m_old(oldPassword), m_new(newPassword) {}

protected:
    void complete(Record& rec) override;

private:
    trade_request::PlainField<40> m_old;
    trade_request::PlainField<40> m_new;
};

// What a transfer or a balance query names of the bank.
struct BankArguments {
    BankArguments(const char* bankAccount, const char* fundPassword, const char* bankPassword, const char* bankId,
                  const char* branchId)
        : bankAccount(bankAccount), fundPassword(fundPassword), bankPassword(bankPassword), bankId(bankId),
          branchId(branchId) {}

    trade_request::PlainField<40> bankAccount;
    trade_request::PlainField<40> fundPassword;
    trade_request::PlainField<40> bankPassword;
    trade_request::PlainField<3> bankId;
    trade_request::PlainField<4> branchId;

    // Bank, branch, both passwords and the bank account into a transfer or query record.
    template <class Rec>
    void fill(Rec& rec) const {
        using trade_request::copyText;
        copyText(rec.BankID, bankId.c_str());
        copyText(rec.BankBranchID, branchId.c_str());
        copyText(rec.Password, fundPassword.c_str());
        copyText(rec.BankPassWord, bankPassword.c_str());
        copyText(rec.BankAccount, bankAccount.c_str());
        copyText(rec.CurrencyID, "CNY");
    }
};

// Kinds 204 (bank to futures) and 205 (futures to bank). The broker's result
// arrives as a return whose own ErrorID tells a bank-side refusal.
template <int Kind, auto Fn>
class TransferRequest : public TradeResultRequest<Kind, Fn, CTP_677::CThostFtdcRspTransferField> {
public:
    using Callback = trade_request::ResultCallback<CTP_677::CThostFtdcRspTransferField>;
    using Record = typename TradeRequestT0<Kind, Fn>::Record;
    static constexpr bool kToFutures = Kind == 204;

    TransferRequest(double amount, const char* bankAccount, const char* fundPassword, const char* bankPassword,
                    const char* bankId, const char* branchId, Callback callback)
        : TradeResultRequest<Kind, Fn, CTP_677::CThostFtdcRspTransferField>(std::move(callback)),
          m_amount(amount), m_bank(bankAccount, fundPassword, bankPassword, bankId, branchId) {}

    double amount() const { return m_amount; }

protected:
    void complete(Record& rec) override {
        using trade_request::copyText;
        rec.RequestID = this->requestId();
        m_bank.fill(rec);
        rec.TradeAmount = m_amount;
        copyText(rec.TradeCode, kToFutures ? "202001" : "202002");
        rec.LastFragment = '0';
        rec.IdCardType = '1';
        rec.CustType = '0';
        rec.VerifyCertNoFlag = '1';
        if (kToFutures) rec.SecuPwdFlag = '1';
    }

private:
    double m_amount;
    BankArguments m_bank;
};

using ReqFromBankToFutureByFutureRequest = TransferRequest<204, &trade_request::Api::ReqFromBankToFutureByFuture>;
using ReqFromFutureToBankByFutureRequest = TransferRequest<205, &trade_request::Api::ReqFromFutureToBankByFuture>;

class ReqQueryBankAccountMoneyByFutureRequest
    : public TradeResultRequest<230, &trade_request::Api::ReqQueryBankAccountMoneyByFuture,
                                CTP_677::CThostFtdcNotifyQueryAccountField> {
public:
    ReqQueryBankAccountMoneyByFutureRequest(const char* bankAccount, const char* fundPassword,
                                            const char* bankPassword, const char* bankId, const char* branchId,
                                            Callback callback)
        : TradeResultRequest(std::move(callback)), m_bank(bankAccount, fundPassword, bankPassword, bankId, branchId) {}

protected:
    void complete(Record& rec) override {
        rec.RequestID = requestId();
        m_bank.fill(rec);
    }

private:
    BankArguments m_bank;
};

// A query whose answer is a list (kinds 228, 229, 231): the records are kept as
// they come and handed over together after the last; a time-out hands over the
// part collected so far, and a resend appends to the same list.
template <int Kind, auto Fn, class Answer, trade_request::Fill FillMode>
class TradeListRequest : public TradeRequestT0<Kind, Fn, FillMode> {
public:
    using Callback = trade_request::ListCallback<Answer>;

    explicit TradeListRequest(Callback callback) : m_callback(std::move(callback)) {}

    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override {
        if (record) m_records.push_back(std::make_shared<const Answer>(*static_cast<const Answer*>(record)));
        if (isLast && m_callback) m_callback(m_records, info, false);
    }
    void onTimeout() override {
        if (m_callback) m_callback(m_records, nullptr, true);
    }
    const std::vector<std::shared_ptr<const Answer>>& records() const { return m_records; }

private:
    Callback m_callback;
    std::vector<std::shared_ptr<const Answer>> m_records;
};

// No bank is named: every contracted bank of the broker.
using ReqQryContractBankRequest = TradeListRequest<228, &trade_request::Api::ReqQryContractBank,
                                                   CTP_677::CThostFtdcContractBankField, trade_request::Fill::Broker>;

// Broker and account only (the investor and user fields the record lacks).
using ReqQryAccountregisterRequest =
    TradeListRequest<229, &trade_request::Api::ReqQryAccountregister, CTP_677::CThostFtdcAccountregisterField,
                     trade_request::Fill::Common>;

class ReqQryTransferSerialRequest
    : public TradeListRequest<231, &trade_request::Api::ReqQryTransferSerial, CTP_677::CThostFtdcTransferSerialField,
                              trade_request::Fill::Common> {
public:
    // The bank chosen in the dialog is kept but not sent: the dialog lists every
    // transfer as it comes.
    ReqQryTransferSerialRequest(const char* bankId, Callback callback)
        : TradeListRequest(std::move(callback)), m_bankId(bankId) {}
    const char* bankId() const { return m_bankId.c_str(); }

private:
    trade_request::PlainField<3> m_bankId;
};

// The token arrives as a return without request id and is matched to the
// current token request.
class ReqQueryCFMMCTradingAccountTokenRequest
    : public TradeRequestT0<223, &trade_request::Api::ReqQueryCFMMCTradingAccountToken> {
public:
    // (token record or null, timed out)
    using Callback = std::function<void(CTP_677::CThostFtdcCFMMCTradingAccountTokenField*, bool)>;

    explicit ReqQueryCFMMCTradingAccountTokenRequest(Callback callback) : m_callback(std::move(callback)) {}

    // An error answer carries no token record: the caller hears null, the queue
    // records the error.
    void onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) override;
    void onTimeout() override {
        if (m_callback) m_callback(nullptr, true);
    }

private:
    Callback m_callback;
};
