#pragma once
// The store's write-ahead journal: an order tree must be on record before its
// order reaches the trader library, and the database write of a whole tree is
// too slow for that path. Each record is handed to the operating system with
// one write(2) before the send, so it outlives a kill of the process; a
// thread syncs the file in batches (power loss is not covered). The store's
// save folds the journal into "local.db" and removes the folded files; at
// start-up the store replays what is left before it reads its rows.
//
// Files "local.wal.<generation>" beside the database. A file is the header
// then records; a record is its payload's length and CRC-32 (little endian)
// and the payload: a version byte, the counts of root rows and watcher rows,
// then the rows. A reader takes the valid prefix of a file and reports where
// and why the rest was left.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class WriteAheadJournal {
public:
    // A root order's row as the save writes it, with the id counters in force.
    struct RootRow {
        int32_t id = 0;
        int32_t accGroupId = 0;
        int32_t tradingDay = 0;
        int32_t orderLid = 0;   // the order id counter
        int32_t requestId = 0;  // the request id counter
        std::string json;
    };
    // A stop-profit/loss watcher's row.
    struct SplRow {
        int32_t accId = 0;
        std::string tradeCode;
        char posDirection = 0;
        char hedgeType = 0;
        bool deleted = false;
        std::string json;
    };
    // What one record makes durable together.
    struct Record {
        std::vector<RootRow> roots;
        std::vector<SplRow> spls;
    };
    // One file's contents: the records of its valid prefix; `problem` is empty
    // when the whole file was valid, else it says what stopped the reading at
    // byte `validBytes`.
    struct Parsed {
        std::vector<Record> records;
        size_t validBytes = 0;
        std::string problem;
    };

    static constexpr std::string_view kHeader{"VXWAL01\n", 8};
    // A payload above this is damage, not a tree.
    static constexpr uint32_t kMaxPayload = 64u << 20;

    // Appends one framed record to `out`.
    static void encode(const Record& record, std::string& out);
    // Reads a whole file's bytes.
    static Parsed parse(std::string_view bytes);

    // The journal of the store in `folder`; nothing is opened yet.
    explicit WriteAheadJournal(std::string folder);
    ~WriteAheadJournal();
    WriteAheadJournal(const WriteAheadJournal&) = delete;
    WriteAheadJournal& operator=(const WriteAheadJournal&) = delete;

    // Start-up: the files left by earlier runs, oldest first, each parsed; a
    // file that cannot be read counts as empty with its problem.
    struct LeftFile {
        std::string path;
        Parsed parsed;
    };
    std::vector<LeftFile> readLeft() const;
    // Removes the files readLeft found (their rows are in the database now).
    void removeLeft(const std::vector<LeftFile>& files);
    // Opens a new file after the newest left one and after generation
    // `after`, and starts the sync thread.
    bool open(uint64_t after = 0);
    bool isOpen() const;

    // One record handed to the operating system; false (with a record in the
    // log) when it could not be written whole.
    bool append(std::string_view framed);

    // The save's fold: the records written so far go to closed files, new
    // ones to a fresh file. Returns the generation up to which the closed
    // files hold records (0 when there are none).
    uint64_t rotate();
    // After the save committed the rows of everything queued when rotate
    // ran: the closed files up to `generation` are removed.
    void dropUpTo(uint64_t generation);

    // Stops the sync thread and closes the file (after the final save).
    void close();

    // The file names (tests, diagnostics).
    std::string pathOf(uint64_t generation) const;

private:
    void syncLoop();
    // A new file of that generation with its header; -1 on failure.
    int createFile(uint64_t generation) const;

    std::string folder_;
    mutable std::mutex lock_;  // the file, the generations
    int fd_ = -1;
    uint64_t generation_ = 0;
    bool written_ = false;  // the open file holds records
    std::vector<uint64_t> closed_;

    std::atomic<bool> dirty_{false};
    std::mutex syncLock_;
    std::condition_variable syncWake_;
    bool stopping_ = false;
    std::thread syncThread_;
};
