#pragma once
// The store's write-ahead journal: an order tree (or a condition order the
// trader is told was taken) must be on record before its order reaches the
// trader library, and a database commit is too slow for that path. Each
// record is handed to the operating system before the send: copied into the
// open file's shared mapping (the file's own pages in the kernel's cache, no
// system call on the sending path), or with one write(2) where it does not
// fit the mapped part. Either way it outlives a kill of the process; a thread
// syncs the file in batches (power loss is not covered). The store's save folds the journal
// into "local.db"; at start-up the store replays what is left before it reads
// its rows.
//
// Files "local.wal.<generation>" beside the database. The sending path never
// makes or opens a file, nor grows one: the open file was laid out (its
// blocks written) before it was taken, records overwrite it in place, and a
// folded file is kept as the spare ("local.wal.spare") that the next fold
// takes, under the next generation's name. A file is the header (its
// generation) then records; a record is its payload's length, its file's
// generation (the low 32 bits: records a file held under an earlier
// generation are not its own) and the payload's CRC-32, little endian, then
// the payload: a version byte and rows, each its kind byte, its fields and
// its JSON text. A reader takes the records up to the first frame that is
// not one of the file's own (zeros or an earlier use), and reports a record
// of its own that is cut short or damaged.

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
    // A condition order's row, with the condition id counter in force.
    struct ConditionRow {
        int32_t id = 0;
        int32_t tradingDay = 0;
        int32_t counter = 0;
        bool always = false;
        bool finished = false;
        bool deleted = false;
        std::string json;
    };
    // A rule template's row (a deleted one has no text), with the rule id
    // counter in force.
    struct RuleRow {
        int32_t id = 0;
        int32_t counter = 0;
        bool deleted = false;
        std::string json;
    };
    // What one record makes durable together.
    struct Record {
        std::vector<RootRow> roots;
        std::vector<SplRow> spls;
        std::vector<ConditionRow> conditions;
        std::vector<RuleRow> rules;
    };
    // One file's contents: the records of its valid prefix, which ends at
    // byte `validBytes`; `problem` is empty when what follows is nothing or
    // not the file's own, else it says what stopped the reading.
    struct Parsed {
        std::vector<Record> records;
        size_t validBytes = 0;
        std::string problem;
    };

    static constexpr std::string_view kMagic{"VXWAL02\n", 8};
    static constexpr size_t kHeaderSize = 16;  // the magic, the generation
    static constexpr size_t kFrameSize = 12;   // length, generation, CRC
    // A payload above this is damage, not a tree.
    static constexpr uint32_t kMaxPayload = 64u << 20;
    // The bytes a file is laid out with before it is written.
    static constexpr size_t kLaidOut = 1u << 20;

    // A file's header.
    static std::string header(uint64_t generation);

    // Builds one framed record at the end of a buffer, row by row, without
    // copies of the rows' texts. A row's JSON is appended by the caller's
    // writer; a writer that fails takes its row back out.
    class Encoder {
    public:
        explicit Encoder(std::string& out);
        void root(int32_t id, int32_t accGroupId, int32_t tradingDay, int32_t orderLid, int32_t requestId);
        void spl(int32_t accId, std::string_view tradeCode, char posDirection, char hedgeType, bool deleted);
        void condition(int32_t id, int32_t tradingDay, int32_t counter, bool always, bool finished, bool deleted);
        void rule(int32_t id, int32_t counter, bool deleted);
        // The last row's JSON: write(out) appends it and says whether it did.
        template <class Write>
        bool json(Write&& write) {
            const size_t at = out_.size();
            out_.append(4, '\0');
            if (!write(out_)) {
                out_.resize(rowAt_);
                return false;
            }
            patchU32(at, static_cast<uint32_t>(out_.size() - at - 4));
            return true;
        }
        // The last row's JSON as a ready text.
        void jsonText(std::string_view text);
        // Fills the frame; the generation is 0 until the journal writes it.
        void finish(uint64_t generation = 0);

    private:
        void patchU32(size_t at, uint32_t v);
        std::string& out_;
        size_t frameAt_;
        size_t rowAt_;
    };

    // Appends one framed record of `generation` to `out`.
    static void encode(const Record& record, std::string& out, uint64_t generation);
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
        uint64_t generation = 0;  // the number in its name
        Parsed parsed;
    };
    std::vector<LeftFile> readLeft() const;
    // Removes the files readLeft found (their rows are in the database now).
    void removeLeft(const std::vector<LeftFile>& files);
    // Lays out a new file after the newest left one and after generation
    // `after` (the newest a save folded), and starts the sync thread, which
    // lays out the spare.
    bool open(uint64_t after = 0);
    bool isOpen() const;

    // One record handed to the operating system (into the mapping, else one
    // write); its frame's generation is set here. False (with a record in the
    // log) when it could not be written whole: the next record is written
    // over it.
    bool append(std::string& framed);

    // The save's fold: the records written so far go to closed files, new
    // ones to the spare, taken under the next generation. Returns the
    // generation up to which the closed files hold records (0 when none).
    uint64_t rotate();
    // After the save committed the rows of everything queued when rotate
    // ran: the closed files up to `generation` are done with; one becomes
    // the spare, the others are removed.
    void dropUpTo(uint64_t generation);

    // Stops the sync thread and closes the files (after the final save).
    void close();

    // The file names (tests, diagnostics).
    std::string pathOf(uint64_t generation) const;
    std::string sparePath() const;

private:
    struct Closed {
        uint64_t generation;
        int fd;
    };
    void syncLoop();
    // A file laid out for `generation` at `path` (made or emptied); -1 on failure.
    int layOut(const std::string& path, uint64_t generation) const;
    // The spare under `generation`'s name with that header, or a file laid
    // out anew when there is no spare; -1 on failure. Under spareLock_.
    int takeSpare_internal(uint64_t generation);
    // The laid-out part of an open file, shared with the file; empty when it
    // cannot be mapped (the records then go by write).
    struct Mapping {
        char* at = nullptr;
        size_t size = 0;
    };
    static Mapping mapFile(int fd);
    static void unmap(Mapping& m);

    std::string folder_;
    mutable std::mutex lock_;  // the open file: its descriptor, generation, end
    int fd_ = -1;
    uint64_t generation_ = 0;
    size_t end_ = 0;  // where the next record goes
    Mapping map_;     // the open file's first bytes
    bool written_ = false;  // the open file holds records
    std::vector<Closed> closed_;

    // The spare and every rename: the fold's thread and the sync thread.
    std::mutex spareLock_;
    int spareFd_ = -1;

    std::atomic<bool> dirty_{false};
    std::mutex syncLock_;
    std::condition_variable syncWake_;
    bool stopping_ = false;
    bool spareWanted_ = false;
    std::thread syncThread_;
};
