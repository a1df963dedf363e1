#pragma once
// The user-visible log records: two bounded in-memory lists (ordinary and
// debug) that the log panels read, the ordinary list also written to the
// logged-in account's log file of the trading day. After each record the UI
// hears of it through the message hub; error records also go to the error
// pop-up while the main window exists.
//
// The per-account file is held with an exclusive open-file-description write
// lock, so a second program logged in with the same main account cannot open
// it; readers are not blocked. Lines are queued in record order under the
// list's lock and written by the file's own thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogFileWriter.h"
#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"

class Logs {
public:
    static constexpr size_t kMaxRecords = 887;   // at most after any add
    static constexpr size_t kKeptRecords = 800;  // kept when an add passes it
    static constexpr size_t kTextChars = 256;    // fixed text buffers, terminator included

    static constexpr const wchar_t* kOpenFailedText = L"无法打开日志文件，主账号只能登录一个程序";

    // One record, immutable once made.
    class LogMsg {
    public:
        LogMsg(bool isError, int32_t type, std::wstring source, int64_t time, std::wstring text);

        // Cell text of a log panel column: 203 time (into buf), 8000 source,
        // 8007 type name, 8008 text; nullptr for no text. An error record
        // first sets colour to red.
        const wchar_t* getValue(int column, wchar_t (&buf)[kTextChars], uint32_t& colour) const;

        // The line of the log file (without encoding).
        std::wstring fileLine() const;

        const bool isError;
        const std::wstring source;
        const int64_t time;  // local wall-clock milliseconds since 1970-01-01 00:00 local
        const int32_t type;
        const std::wstring text;
    };
    using LogMsgPtr = std::shared_ptr<const LogMsg>;

    // One bounded record list, newest first.
    class LogFile {
    public:
        LogFile();
        ~LogFile();
        LogFile(const LogFile&) = delete;
        LogFile& operator=(const LogFile&) = delete;

        // Makes the record, files it at the front, queues its line, trims.
        // Its time is the local wall clock's, or, while held records are filed, the
        // time the record was made at.
        LogMsgPtr add(bool isError, int32_t type, std::wstring_view source, std::wstring_view text);

        // (Re)opens "<account Log folder>/<trading day>.log". error is empty on
        // success, kOpenFailedText on failure. On the first open every held
        // record is written, oldest first.
        void loadNoShared(std::wstring& error);

        size_t size() const;
        // Row i (0 = newest); empty past the end.
        LogMsgPtr at(size_t i) const;
        std::wstring path() const;
        bool hasFile() const;

        void clearFailureReported() { failureReported_.store(false); }
        // Returns once every queued line is on its way to disk.
        void flush();
        // Closes the file (flushing it first).
        void close();

    private:
        void writeToFile(const LogMsg& record);  // under the exclusive lock
        void reportOnce(const char* what);

        mutable std::shared_mutex lock_;
        LogFileWriter file_;
        std::wstring path_;
        std::deque<LogMsgPtr> records_;
        std::atomic<bool> failureReported_{false};
    };

    static Logs& getInstance();

    // While one lives on a thread, the records that thread makes wait and are
    // filed when the outermost one ends, in the order they were made and with
    // the times they were made at. A path that sends an order holds its
    // records until the request has left: filing a record (its file line, the
    // list's lock, the UI event) is then not between the caller and the
    // exchange. Other threads' records are filed as they come, and so are
    // those of add, which answers its record, and of the lists' own add.
    class Holding {
    public:
        Holding();
        ~Holding();
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;
    };
    // Runs `make`, which makes records, now; while the thread holds its
    // records, when the holding ends, in its place among them and stamped
    // with the time of this call: a record whose text is dear to format is
    // then formatted after the request has left too. What `make` reads must
    // live until the holding ends.
    void later(std::function<void()> make);

    LogFile& ordinary() { return ordinary_; }
    LogFile& debug() { return debug_; }

    // The main window's error pop-up (MainWnd::postPopError) while the main
    // window exists; an empty function when it does not.
    void setPopErrorSink(std::function<void(const LogMsgPtr&)> sink);

    // Records of the ordinary list.
    LogMsgPtr add(bool isError, int32_t type, std::wstring_view source, std::wstring_view text);
    void addLogText(int32_t type, std::wstring_view source, std::wstring_view text);
    void addErrorText(int32_t type, std::wstring_view source, std::wstring_view text);

    template <typename... Args>
    void addLog(int32_t type, std::wstring_view source, fmt::wformat_string<Args...> pattern,
                Args&&... args) {
        wchar_t buf[kTextChars];
        mformat(buf, pattern, std::forward<Args>(args)...);
        addLogText(type, source, buf);
    }
    template <typename... Args>
        requires(!std::is_convertible_v<Args, const LogSPLWatcher*> && ...)
    void addLog(fmt::wformat_string<Args...> pattern, Args&&... args) {
        wchar_t buf[kTextChars];
        mformat(buf, pattern, std::forward<Args>(args)...);
        addLogText(kLogGeneral, {}, buf);
    }
    template <typename... Args>
    void logError(int32_t type, std::wstring_view source, fmt::wformat_string<Args...> pattern,
                  Args&&... args) {
        wchar_t buf[kTextChars];
        mformat(buf, pattern, std::forward<Args>(args)...);
        addErrorText(type, source, buf);
    }

    // "[错误号{}]{}", or "未知错误" without error information.
    void logError(int32_t type, std::wstring_view source, const LogBrokerError* info);
    // Type kLogTradeOrder: "[请求号{}]：[错误号{}]{}"; nothing at all without information.
    struct RequestId {
        int32_t value;
    };
    void logError(RequestId request, std::wstring_view source, const LogBrokerError* info);
    // An order that failed to send.
    void logError(int32_t type, int32_t orderId, std::wstring_view source, const CodeKey& tradeKey,
                  const LogOrderParams& params, std::wstring_view failure);
    // An order sent.
    void logOrder(int32_t type, int32_t rootId, int32_t orderId, std::wstring_view source,
                  const CodeKey& tradeKey, const LogOrderParams& params);
    // Start of a smart order (no length limit).
    void logSmartOrder(int32_t rootId, std::wstring_view source, const LogOrderParams& params,
                       int32_t type);
    // Start of a spread order, type kLogUserSpreadOrder.
    void logArbOrder(int32_t rootId, const LogOrderParams& params, double spreadRange);
    // An order return, type kLogRtnOrder; rejected submissions are errors.
    void logRtnOrder(int32_t rootId, int32_t orderId, std::wstring_view source,
                     const LogRtnOrder& record, bool quiet);
    // Deletion of a stop-profit/stop-loss entry, type kLogUserStartPageDelete.
    void addLog(std::wstring_view source, const LogSPLWatcher* watcher, const LogSPLEntry* entry);

    // The trading-day switch: "切换交易日：{}" (kLogGeneral), then the file of the
    // new day (the result is not reported).
    void onTradingDayChanged(int32_t newDay);

private:
    Logs() = default;
    void posted(const LogMsgPtr& record, bool popUp);
    // A record of the ordinary list, then its UI event (and pop-up); held
    // while the thread holds its records.
    void file(bool isError, int32_t type, std::wstring_view source, std::wstring_view text, bool popUp);

    LogFile ordinary_;
    LogFile debug_;
    std::shared_mutex sinkLock_;
    std::shared_ptr<const std::function<void(const LogMsgPtr&)>> popSink_;
};
