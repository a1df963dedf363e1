#pragma once
// What the program knows of each account's last bank transfer, beyond any
// one opening of the transfer dialog (or the dialog itself): a transfer sent
// and not answered yet, or one whose answer never came (a time-out, a lost
// link), so that the broker may or may not have moved the money. Until the
// broker's transfer records show such a transfer, no other transfer of the
// account may go: a retry could move the money twice.
//
// A transfer is told apart from earlier ones of the same bank account,
// direction and amount by the records' serial numbers: those of every
// answered transfer and of every records answer seen while nothing was
// outstanding are known; a record of the transfer's session with a serial
// not known is the transfer.
//
// The request callbacks write it on the trader library's thread, the dialog
// reads it on the UI thread: one mutex, never held while calling out.
// Accounts are held weakly, so a deleted account's entry goes with it.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TradeUI/DlgAccountService/DlgReportTransfer.h"

class AccountBase;
class SelAccGroupBase;

class BankTransferLedger {
public:
    enum class State { Free, Pending, Unknown };

    struct Transfer {
        std::string tradeCode;  // "202001" bank to futures, "202002" futures to bank
        std::string bankAccount;
        double amount = 0;
        int sessionId = 0;  // the trade session it went out on; 0: not known
    };

    // An unknown transfer that a records answer showed.
    struct Settled {
        bool done = false;  // the broker moved the money
        int plateSerial = 0;
        std::wstring error;  // the record's message when it did not
    };

    static BankTransferLedger& getInstance();

    State state(const AccountBase& account) const;
    // Marks `transfer` as sent; false (nothing marked) while the account's
    // last transfer is pending or unknown.
    bool begin(const AccountBase& account, Transfer transfer);
    // The marked transfer was not queued: nothing went out.
    void abandon(const AccountBase& account);
    // Its answer: `known` when it tells what the broker did (`plateSerial`
    // of the broker's record, 0 when it has none), else it stays unknown.
    void answered(const AccountBase& account, bool known, int plateSerial);
    // A complete records answer: settles an unknown transfer that a record
    // shows; with nothing outstanding, its serials become known.
    std::optional<Settled> onRecords(const AccountBase& account, const std::vector<TransferSerialPtr>& records);

private:
    struct Entry {
        State state = State::Free;
        Transfer last;
        std::set<int> knownSerials;
    };
    using Key = std::weak_ptr<const SelAccGroupBase>;

    Entry* findUnsafe(const AccountBase& account);
    Entry& entryUnsafe(const AccountBase& account);

    mutable std::mutex m_mutex;
    std::map<Key, Entry, std::owner_less<Key>> m_entries;
};
