/*
 * Keeps one state machine per account that blocks a second bank transfer while the outcome of the
 * last is open. begin() moves Free to Pending; abandon() or a clear answer moves it back, and an
 * answer that tells nothing moves it to Unknown. From there only onRecords() leads back to Free,
 * by finding a record that fits the stored transfer and has a serial not seen before. Public calls
 * take the mutex themselves; the Unsafe helpers expect it to be held.
 */
#include "TradeUI/DlgAccountService/BankTransferLedger.h"

#include <string.h>

#include <cmath>
#include <string_view>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"

namespace {

template <size_t N>
std::string_view fieldView(const char (&field)[N]) {
    // A field filled to its last byte has no terminator, so the length is bounded by the array
    // size.
    return std::string_view(field, strnlen(field, N));
}

// Availability of a record: '0' invalid, '2' reversed (the money went back).
constexpr char kInvalid = '0', kRepealed = '2';

bool matches(const CTP_677::CThostFtdcTransferSerialField& r, const BankTransferLedger::Transfer& t) {
    // Amounts are the broker's echo of what was sent, in cents.
    return fieldView(r.TradeCode) == t.tradeCode && fieldView(r.BankAccount) == t.bankAccount &&
           std::fabs(r.TradeAmount - t.amount) < 0.005 &&
           (t.sessionId == 0 || r.SessionID == 0 || r.SessionID == t.sessionId);
}

}  // namespace

BankTransferLedger& BankTransferLedger::getInstance() {
    // Allocated once and not deleted, so a callback that comes late during exit still finds a live
    // mutex and map.
    static auto* ledger = new BankTransferLedger;
    return *ledger;
}

BankTransferLedger::Entry* BankTransferLedger::findUnsafe(const AccountBase& account) {
    const auto it = m_entries.find(account.weak_from_this());
    return it == m_entries.end() ? nullptr : &it->second;
}

BankTransferLedger::Entry& BankTransferLedger::entryUnsafe(const AccountBase& account) {
    // Entries of accounts gone are dropped as new ones come.
    std::erase_if(m_entries, [](const auto& e) { return e.first.expired(); });
    // Creates a Free entry on first use. Keys compare by owner, not by address, so a new account
    // at a freed address does not inherit the old one's entry.
    return m_entries[account.weak_from_this()];
}

BankTransferLedger::State BankTransferLedger::state(const AccountBase& account) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(account.weak_from_this());
    return it == m_entries.end() ? State::Free : it->second.state;
}

bool BankTransferLedger::begin(const AccountBase& account, Transfer transfer) {
    std::lock_guard lock(m_mutex);
    Entry& e = entryUnsafe(account);
    if (e.state != State::Free) return false;
    e.state = State::Pending;
    // knownSerials is kept: the earlier serials are what tells this transfer's record from older
    // ones like it.
    e.last = std::move(transfer);
    return true;
}

void BankTransferLedger::abandon(const AccountBase& account) {
    std::lock_guard lock(m_mutex);
    Entry* e = findUnsafe(account);
    // Only a pending transfer can be taken back; an unknown one may have reached the broker and
    // has to stay blocked.
    if (!e || e->state != State::Pending) {
        VX_ASSERT_FAIL();
        return;
    }
    e->state = State::Free;
}

void BankTransferLedger::answered(const AccountBase& account, bool known, int plateSerial) {
    std::lock_guard lock(m_mutex);
    Entry* e = findUnsafe(account);
    if (!e || e->state != State::Pending) {
        VX_ASSERT_FAIL();
        return;
    }
    e->state = known ? State::Free : State::Unknown;
    // Otherwise this record could later pass for another transfer: if 500.00 went out as serial
    // 41, a second 500.00 with no answer must not be settled by 41. A serial of 0 names no record
    // and is not stored.
    if (known && plateSerial != 0) e->knownSerials.insert(plateSerial);
    if (!known)
        VXLOG_WARN("bank transfer {} of {:.2f} on account {}: no answer, outcome unknown until the records show it",
                   e->last.tradeCode, e->last.amount, account.getUserId());
}

std::optional<BankTransferLedger::Settled> BankTransferLedger::onRecords(const AccountBase& account,
                                                                         const std::vector<TransferSerialPtr>& records) {
    std::lock_guard lock(m_mutex);
    Entry& e = entryUnsafe(account);
    if (e.state == State::Free) {
        // Earlier transfers, all of them: none is the next unknown one.
        for (const TransferSerialPtr& r : records)
            if (r) e.knownSerials.insert(r->PlateSerial);
        return std::nullopt;
    }
    // A pending transfer's own record may already be among them: it is not
    // known until its answer says so.
    if (e.state != State::Unknown) return std::nullopt;
    // The first fitting record settles the transfer. Serials of the other records are not stored
    // here; the next records answer that finds the account Free takes them in.
    for (const TransferSerialPtr& r : records) {
        if (!r || e.knownSerials.count(r->PlateSerial) || !matches(*r, e.last)) continue;
        Settled s;
        s.plateSerial = r->PlateSerial;
        s.done = r->ErrorID == 0 && r->AvailabilityFlag != kInvalid && r->AvailabilityFlag != kRepealed;
        if (!s.done) {
            s.error = from_gbk(std::string(fieldView(r->ErrorMsg)));
            // A record without a message still needs a reason to show: reversed, or invalid for
            // every other case.
            if (s.error.empty()) s.error = r->AvailabilityFlag == kRepealed ? L"已冲正" : L"无效";
        }
        e.knownSerials.insert(r->PlateSerial);
        e.state = State::Free;
        VXLOG_INFO("bank transfer {} of {:.2f} on account {} settled by record {}: {}", e.last.tradeCode,
                   e.last.amount, account.getUserId(), s.plateSerial, s.done ? "done" : "not done");
        return s;
    }
    return std::nullopt;
}
